// The message box, with a time-out that a second thread enforces by closing the box.
#include <atomic>

#include "builtins/win32/dialogs/dialogs.h"

#include <mmsystem.h>

namespace wisp::dialogs {

namespace {

constexpr int32_t kMaxText = 16384;
// Returned in place of a button's identifier when the time-out ended the box.
constexpr int32_t kTimedOut = -1;

// Shared by the script's thread and the watching thread. It lives on the stack of dialog_message,
// which therefore waits for the watcher before returning. The two plain fields are set before the
// watcher starts and not changed afterwards.
struct MessageTimeout {
    std::atomic<int32_t> timedOut{0};
    std::atomic<int32_t> watching{0};
    DWORD boxThread = 0;
    DWORD milliseconds = 0;
};

// Returning TRUE goes on to the next window; FALSE stops at the first one of the system's dialog
// class.
BOOL CALLBACK find_dialog(HWND window, LPARAM found) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    if (lstrcmpW(name, L"#32770") != 0) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// Waits out the time-out while the box is up, then clicks its first button (or closes it).
DWORD WINAPI close_on_time_out(void* data) {
    MessageTimeout& timeout = *static_cast<MessageTimeout*>(data);
    DWORD start = timeGetTime();
    for (;;) {
        if (!timeout.watching) return 0;
        // Unsigned subtraction gives the right elapsed time even when the millisecond counter
        // wraps round to zero.
        if (timeGetTime() - start >= timeout.milliseconds) break;
        Sleep(10);
    }
    HWND box = nullptr;
    EnumThreadWindows(timeout.boxThread, find_dialog, reinterpret_cast<LPARAM>(&box));
    if (!box) return 0;
    // Set before the click, so the box's own answer is replaced by kTimedOut.
    timeout.timedOut = 1;
    if (HWND button = FindWindowExW(box, nullptr, L"Button", nullptr)) {
        DWORD_PTR answer = 0;
        // An empty message first checks that the box responds, since the click below blocks until
        // it is handled.
        if (!SendMessageTimeoutW(box, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer)) return 0;
        DWORD self = GetCurrentThreadId();
        // SetActiveWindow works only on windows of the caller's input queue, so the two threads
        // share one for the click.
        AttachThreadInput(self, timeout.boxThread, TRUE);
        SetActiveWindow(box);
        SendMessageW(button, BM_CLICK, 0, 0);
        AttachThreadInput(self, timeout.boxThread, FALSE);
    } else {
        SendMessageW(box, WM_CLOSE, 0, 0);
        Sleep(250);
        if (IsWindow(box)) EndDialog(box, 0);
    }
    return 0;
}

}  // namespace

int32_t dialog_message(ScriptRunner& runner, Args args, Variant& result) {
    UINT flags = 0;
    // An absent argument or -1 leaves the flags at zero, without MB_SETFOREGROUND.
    if (argument_given(args, 0) && args[0].to_int32() != -1) flags = UINT(args[0].to_int32()) | MB_SETFOREGROUND;
    WString title = is_default_keyword(args[1]) ? script_name(runner) : args[1].text();
    WString text = args[2].text();
    if (text.length() > kMaxText) text.resize(kMaxText);
    HWND owner = owner_argument(args, 4);
    double seconds = argument_given(args, 3) ? args[3].to_double() : 0.0;
    // 2.5 seconds give 2500. Zero, negative and sub-millisecond values give 0, which means no
    // time-out and no second thread.
    DWORD milliseconds = seconds > 0 ? DWORD(seconds * 1000.0) : 0;
    if (milliseconds == 0) {
        result.set_int32(MessageBoxW(owner, win32::wide(text), win32::wide(title), flags));
        return kBuiltinDone;
    }
    MessageTimeout timeout;
    timeout.watching = 1;
    timeout.boxThread = GetCurrentThreadId();
    timeout.milliseconds = milliseconds;
    // If the thread cannot be created, the box still opens but waits for the user.
    win32::ScopedHandle thread(CreateThread(nullptr, 0, close_on_time_out, &timeout, 0, nullptr));
    int answer = MessageBoxW(owner, win32::wide(text), win32::wide(title), flags);
    timeout.watching = 0;
    if (thread) WaitForSingleObject(thread.get(), INFINITE);
    result.set_int32(timeout.timedOut ? kTimedOut : answer);
    return kBuiltinDone;
}

}  // namespace wisp::dialogs
