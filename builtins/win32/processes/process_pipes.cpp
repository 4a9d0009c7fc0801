// Pipe sets of started programs and the threads that drain their output and error pipes.
#include "builtins/win32/processes/process_pipes.h"

#include <algorithm>
#include <cstring>

namespace wisp {

// Turns a launch's redirection flags into pipes and collects what the started program writes.
// ProcessState::prepare creates the script's and the child's ends before the launch; once the
// program runs, adopt gives the read ends to PipeReader threads and files the set under the
// process identifier. Each thread appends to a buffer behind a lock, and the script thread empties
// it with take. PipeSet::status releases finished readers and zeroes the identifier when no stream
// is left, which is the mark prune looks for.
uint32_t normalise_redirection(uint32_t options) {
    uint32_t flags = options & 0xFFFF;
    if (flags & kRedirectOwnHandles) return kRedirectOwnHandles;
    // Options 0x10009 keep 0x9 after the mask and become 0xF here: input, output, error and
    // merged.
    if (flags & kRedirectMerged) flags |= kRedirectOutput | kRedirectError;
    return flags & (kRedirectInput | kRedirectOutput | kRedirectError | kRedirectMerged);
}

// ---- readers ----

PipeReader::PipeReader() { InitializeCriticalSectionAndSpinCount(&lock_, 4000); }

// Runs once both the script side and the thread have dropped their shares, so the lock is never
// deleted while the thread still uses it.
PipeReader::~PipeReader() { DeleteCriticalSection(&lock_); }

std::shared_ptr<PipeReader> PipeReader::start(HANDLE readEnd) {
    std::shared_ptr<PipeReader> reader(new PipeReader());
    reader->read_.reset(readEnd);
    // The thread holds a share of its own until it ends.
    auto* share = new std::shared_ptr<PipeReader>(reader);
    // Closing this handle at the end of the scope does not stop the thread.
    win32::ScopedHandle thread(CreateThread(nullptr, 64 * 1024, &PipeReader::run, share, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (!thread) {
        // No thread exists to free the share, so it is freed here; the reader then goes too and
        // closes the read end.
        delete share;
        return nullptr;
    }
    return reader;
}

DWORD WINAPI PipeReader::run(void* param) {
    std::unique_ptr<std::shared_ptr<PipeReader>> share(static_cast<std::shared_ptr<PipeReader>*>(param));
    PipeReader& self = **share;
    self.state_.store(kReading);
    constexpr DWORD kChunk = 65535;
    // On the heap because the thread reserves only 64 KB of stack, which this chunk would fill.
    std::unique_ptr<char[]> chunk(new char[kChunk]);
    DWORD got = 0;
    // Blocks outside the lock, so pending and take never wait for the program to write. The loop
    // ends when ReadFile fails, as it does once every write end is closed and the pipe is empty.
    while (ReadFile(self.read_.get(), chunk.get(), kChunk, &got, nullptr) && got > 0) {
        EnterCriticalSection(&self.lock_);
        self.data_.insert(self.data_.end(), chunk.get(), chunk.get() + got);
        LeaveCriticalSection(&self.lock_);
    }
    self.read_.reset();
    // Stored after the last append, so whoever sees kEnded can also find all the data in the
    // buffer.
    self.state_.store(kEnded);
    return 0;
}

bool PipeReader::pending() {
    EnterCriticalSection(&lock_);
    bool any = !data_.empty();
    LeaveCriticalSection(&lock_);
    return any;
}

std::vector<char> PipeReader::take(bool peek) {
    std::vector<char> out;
    EnterCriticalSection(&lock_);
    if (peek) out = data_;
    else out.swap(data_);
    LeaveCriticalSection(&lock_);
    return out;
}

// ---- sets ----

namespace {

// Open while the reader runs or holds data; a drained, ended reader is released.
bool stream_open(std::shared_ptr<PipeReader>& reader) {
    if (!reader) return false;
    // ended must be tested before pending: the other way round, the thread could append its last
    // bytes and end between the two tests, and the reader would be released with data in it.
    if (!reader->ended() || reader->pending()) return true;
    reader.reset();
    return false;
}

}  // namespace

uint32_t PipeSet::status() {
    uint32_t bits = input ? 0x1 : 0;
    const bool outputOpen = stream_open(output);
    if (outputOpen) bits |= 0x2;
    // A merged program has a single reader, output; its state stands for both streams, so 0x4 is
    // never reported.
    if (flags & kRedirectMerged) {
        if (outputOpen) bits |= 0x8;
    } else if (stream_open(error)) {
        bits |= 0x4;
    }
    // From here find no longer matches the set and prune will drop it.
    if (!bits) processId = 0;
    return bits;
}

namespace {

HANDLE inheritable_copy(HANDLE h) {
    HANDLE copy = nullptr;
    if (!h || h == INVALID_HANDLE_VALUE) return nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) return nullptr;
    return copy;
}

// The child's end of a stream that is not redirected: this program's own handle, else the
// null device.
HANDLE own_or_null(DWORD which, bool forReading) {
    if (HANDLE own = inheritable_copy(GetStdHandle(which))) return own;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE null = CreateFileW(L"NUL", forReading ? GENERIC_READ : GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              &inherit, OPEN_EXISTING, 0, nullptr);
    return null == INVALID_HANDLE_VALUE ? nullptr : null;
}

// A pipe with non-inheritable ends, the child's end then made inheritable.
bool make_pipe(bool childReads, win32::ScopedHandle& scriptEnd, win32::ScopedHandle& childEnd) {
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, nullptr, 0)) return false;
    // Both originals are owned from here: the child's closes on return, leaving only its
    // inheritable copy, while the script's end is moved out. Since the script's end stays
    // non-inheritable, the child cannot hold its own input pipe open.
    win32::ScopedHandle r(read), w(write);
    childEnd.reset(inheritable_copy(childReads ? read : write));
    scriptEnd = std::move(childReads ? w : r);
    return bool(childEnd);
}

}  // namespace

std::unique_ptr<PipeSet> ProcessState::prepare(uint32_t flags, ChildStreams& child) {
    auto set = std::make_unique<PipeSet>();
    set->flags = flags;
    if (flags & kRedirectInput) make_pipe(true, set->input, child.input);
    else child.input.reset(own_or_null(STD_INPUT_HANDLE, true));
    if (flags & kRedirectOutput) make_pipe(false, set->outputRead, child.output);
    else child.output.reset(own_or_null(STD_OUTPUT_HANDLE, false));
    // Copies the child's output handle, so that one must already be set up; both streams then
    // write into the same pipe.
    if (flags & kRedirectMerged) child.error.reset(inheritable_copy(child.output.get()));
    else if (flags & kRedirectError) make_pipe(false, set->errorRead, child.error);
    else child.error.reset(own_or_null(STD_ERROR_HANDLE, false));
    // Failures of the steps above are not checked one by one: each leaves its child handle empty,
    // and this test catches them together.
    if (!child.ready()) return nullptr;
    return set;
}

void ProcessState::adopt(std::unique_ptr<PipeSet> set, DWORD processId) {
    set->processId = processId;
    // release passes ownership to the reader. If its thread cannot start, output stays null and
    // status treats the stream as closed.
    if (set->outputRead) set->output = PipeReader::start(set->outputRead.release());
    if (set->errorRead) set->error = PipeReader::start(set->errorRead.release());
    // Own handles only: nothing for the stream functions to reach.
    if (set->flags == kRedirectOwnHandles) return;
    pipeSets.push_back(std::move(set));
}

PipeSet* ProcessState::find(DWORD processId) {
    for (auto& set : pipeSets)
        if (set->processId == processId && processId != 0) return set.get();
    return nullptr;
}

void ProcessState::prune() {
    std::erase_if(pipeSets, [](const std::unique_ptr<PipeSet>& set) { return set->processId == 0; });
}

// Destroying the set closes the input pipe and drops the script's share of each reader; a thread
// still reading carries on with its own share until its pipe ends.
void ProcessState::remove(DWORD processId) {
    std::erase_if(pipeSets, [&](const std::unique_ptr<PipeSet>& set) { return set->processId == processId; });
}

}  // namespace wisp
