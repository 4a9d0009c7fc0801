// Message pump of wisp.exe: PeekMessageW / TranslateMessage / DispatchMessageW, window titles.
#include <windows.h>

#include "platform/message_pump.h"

namespace wisp::platform {

namespace {
MessageFilter messageFilter = nullptr;
}

void set_message_filter(MessageFilter filter) { messageFilter = filter; }

bool pump_messages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // WM_QUIT ends the pump at once, and messages behind it stay queued. False means the queue
        // was emptied without one.
        if (message.message == WM_QUIT) return true;
        // A filter that returns true has consumed the message, so it is neither translated nor
        // dispatched.
        if (messageFilter && messageFilter(&message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return false;
}

void post_quit_and_drain() {
    PostQuitMessage(0);
    MSG message;
    // The quit message is delivered only after the other posted messages, so these are dispatched
    // first; then GetMessageW returns 0. The filter is not asked here.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void yield_processor() { Sleep(0); }

bool window_title(uintptr_t window, WString& title) {
    constexpr int kMaxTitle = 32767;
    WString text;
    text.resize(kMaxTitle);
    int n = GetWindowTextW(HWND(window), reinterpret_cast<wchar_t*>(text.mutable_data()), kMaxTitle + 1);
    // A failed call and an empty title both give an empty text.
    text.resize(n > 0 ? n : 0);
    title = text;
    return true;
}

bool set_window_title(uintptr_t window, const WString& title) {
    SetWindowTextW(HWND(window), reinterpret_cast<const wchar_t*>(title.c_str()));
    return true;
}

}  // namespace wisp::platform
