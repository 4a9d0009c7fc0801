// The key sender's posted path (the control send, wisp.exe only): a sequence sent to a window
// arrives as key and character messages in order, with the system variants under Alt.
#ifdef _WIN32
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "builtins/win32/keys/key_sender.h"

namespace wisp {
namespace {

// A hidden window of this thread; the messages posted to it, as text.
std::vector<std::string> send_to_window(const char16_t* keys) {
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, nullptr, nullptr);
    EXPECT_NE(window, nullptr);
    ScriptRunner runner;
    runner.options.keyDelay = runner.options.keyDownDelay = 0;
    send_sequence(runner, WString(keys), window);
    std::vector<std::string> got;
    MSG msg;
    while (PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) {
        const char* name = msg.message == WM_KEYDOWN ? "down" : msg.message == WM_KEYUP ? "up"
                         : msg.message == WM_SYSKEYDOWN ? "sysdown" : msg.message == WM_SYSKEYUP ? "sysup"
                         : msg.message == WM_CHAR ? "char" : nullptr;
        if (!name) continue;
        char line[64];
        std::snprintf(line, sizeof line, "%s %X %s%s", name, unsigned(msg.wParam), (msg.lParam >> 29) & 1 ? "A" : "",
                      (msg.lParam >> 31) & 1 ? "U" : "");
        got.push_back(line);
    }
    DestroyWindow(window);
    return got;
}

TEST(KeyMessages, SequenceToAWindow) {
    std::vector<std::string> want = {
        "down 41 ", "up 41 U",                                     // a
        "down 10 ", "down 42 ", "up 42 U", "up 10 U",               // +b
        "down D ", "up D U",                                       // {Enter}
        "sysdown 12 A", "sysdown 43 A", "sysup 43 AU", "sysup 12 AU",  // !c
        "down 11 ", "down 12 ", "down 44 ", "up 44 U", "up 12 U", "up 11 U",  // ^!d: Ctrl makes them plain
        "char 41 ",                                                // {Asc 0x41}: the code as one character
        "char 4E2D ",                                              // no key on the layout
    };
    EXPECT_EQ(send_to_window(u"a+b{Enter}!c^!d{Asc 0x41}\u4E2D"), want);
}

}  // namespace
}  // namespace wisp
#endif
