// The standard-input reader on Windows: a thread reading a duplicate of the handle.
#include <windows.h>

#include "platform/std_input.h"
#include "platform/win32/win32_raii.h"

namespace wisp::platform {

namespace {

struct Reader {
    win32::ScopedHandle input;
    CRITICAL_SECTION lock;
    ByteString pending;
    bool ended = false;
    bool released = false;  // the end was reported: the input is closed
};

Reader* reader = nullptr;  // kept after the end (the thread may still be unlocking it)

DWORD WINAPI read_input(void* param) {
    auto* r = static_cast<Reader*>(param);
    char chunk[4096];
    for (;;) {
        DWORD got = 0;
        BOOL ok = ReadFile(r->input.get(), chunk, sizeof chunk, &got, nullptr);
        EnterCriticalSection(&r->lock);
        if (ok && got) r->pending.append(chunk, int32_t(got));
        else r->ended = true;
        bool done = r->ended;
        LeaveCriticalSection(&r->lock);
        if (done) return 0;
    }
}

}  // namespace

bool std_input_start() {
    HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
    win32::ScopedHandle copy;
    if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), copy.out(), 0, FALSE, DUPLICATE_SAME_ACCESS))
        return false;
    CloseHandle(h);  // the system's own handle: only the reader's copy stays open
    SetStdHandle(STD_INPUT_HANDLE, nullptr);
    auto* r = new Reader;
    r->input = std::move(copy);
    InitializeCriticalSection(&r->lock);
    win32::ScopedHandle thread(CreateThread(nullptr, 0, read_input, r, 0, nullptr));
    if (!thread) {
        DeleteCriticalSection(&r->lock);
        delete r;
        return false;
    }
    reader = r;
    return true;
}

StdInput std_input_take(ByteString& out, bool peek) {
    if (!reader || reader->released) return StdInput::Missing;
    EnterCriticalSection(&reader->lock);
    bool finished = reader->ended && reader->pending.empty();
    out.append(reader->pending);
    if (!peek) reader->pending.clear();
    LeaveCriticalSection(&reader->lock);
    if (!finished) return StdInput::Open;
    reader->input.reset();  // the thread reads no more; the record stays, it may still unlock
    reader->released = true;
    return StdInput::Ended;
}

}  // namespace wisp::platform
