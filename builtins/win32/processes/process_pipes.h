// The standard-stream pipes of started programs: the per-program pipe sets, their reader
// threads, and the processes family's runner slot that owns them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "builtins/api.h"
#include "platform/win32/win32_raii.h"

namespace wisp {

// Redirection flags: the low 16 bits of a launch's options.
enum : uint32_t {
    kRedirectInput = 0x1,
    kRedirectOutput = 0x2,
    kRedirectError = 0x4,
    kRedirectMerged = 0x8,
    kRedirectOwnHandles = 0x10,
    kLaunchNewConsole = 0x10000,
};

// The flags as they are used: merged implies output and error; own handles stands alone.
uint32_t normalise_redirection(uint32_t options);

// Drains one read pipe on a thread of its own into a buffer the script thread takes from.
class PipeReader {
public:
    enum : int32_t { kCreated = 500, kReading = 501, kEnded = 502 };
    // Takes over `readEnd`; the thread starts at once. Null when the thread cannot start.
    static std::shared_ptr<PipeReader> start(HANDLE readEnd);
    ~PipeReader();
    bool ended() const { return state_.load() == kEnded; }
    bool pending();
    // The pending bytes; emptied unless `peek`.
    std::vector<char> take(bool peek);

private:
    PipeReader();
    static DWORD WINAPI run(void* self);
    CRITICAL_SECTION lock_;
    std::vector<char> data_;
    win32::ScopedHandle read_;
    std::atomic<int32_t> state_{kCreated};
};

// One started program's redirected streams.
struct PipeSet {
    uint32_t flags = 0;
    DWORD processId = 0;  // 0 once every stream has ended
    win32::ScopedHandle input;  // script side of the input pipe
    std::shared_ptr<PipeReader> output, error;
    win32::ScopedHandle outputRead, errorRead;  // until the readers take them

    // Stream status bits: 0x1 input present, 0x2 output open, 0x4 error open (0x8 instead
    // when merged). An output or error reader that ended with nothing pending is released.
    uint32_t status();
};

// The child's ends of a launch's pipes; closed when the launch is over.
struct ChildStreams {
    win32::ScopedHandle input, output, error;
    bool ready() const { return input && output && error; }
};

// The processes family's state on the runner.
struct ProcessState : RunnerSlot {
    std::vector<std::unique_ptr<PipeSet>> pipeSets;

    // Makes a set for `flags` and the child ends that go with it; null when a stream
    // cannot be set up (the program then starts without redirection).
    std::unique_ptr<PipeSet> prepare(uint32_t flags, ChildStreams& child);
    // Starts the readers of a set whose program started, and keeps the set.
    void adopt(std::unique_ptr<PipeSet> set, DWORD processId);
    PipeSet* find(DWORD processId);
    // Drops sets that have no stream left.
    void prune();
    void remove(DWORD processId);
    // The readers end by themselves with their programs; exit handlers may still read.
    void teardown(ScriptRunner&) override { pipeSets.clear(); }
};

}  // namespace wisp
