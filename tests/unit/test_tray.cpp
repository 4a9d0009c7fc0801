// The tray on a window of the test's own: mouse notifications and menu commands become events,
// callback mode runs them from the run loop, every way a run ends removes the icon, and
// 10,000 item and icon cycles leave no handle behind.
#ifdef _WIN32
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "builtins/win32/tray/tray.h"
#include "builtins/win32/tray/tray_state.h"
#include "tests/unit/script_run.h"
#include "tests/unit/win32_counts.h"

namespace wisp {
namespace {

ScriptRunner* windowRunner = nullptr;

LRESULT CALLBACK test_window_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (windowRunner)
        for (RunHost::MessageHandler handler : windowRunner->host->messageHandlers) {
            intptr_t result = 0;
            if (handler(message, wParam, lParam, result)) return result;
        }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A runner whose main window is a hidden window of the test's own.
struct TrayBed {
    ScriptRunner runner;
    HWND window = nullptr;
    TrayBed() {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = test_window_proc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"WispTrayTest";
        RegisterClassW(&windowClass);
        window = CreateWindowExW(0, L"WispTrayTest", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                 windowClass.hInstance, nullptr);
        runner.host->mainWindow = uintptr_t(window);
        runner.host->consoleErrors = true;
        windowRunner = &runner;
    }
    ~TrayBed() {
        runner.teardown();
        windowRunner = nullptr;
        DestroyWindow(window);
    }
    tray::TrayState& tray() { return tray::state(runner); }
    // Whether the notification area holds the icon (a modify call succeeds only then).
    bool icon_present() {
        NOTIFYICONDATAW data = {};
        data.cbSize = NOTIFYICONDATAW_V2_SIZE;
        data.hWnd = window;
        data.uID = 1;
        return Shell_NotifyIconW(NIM_MODIFY, &data);
    }
    std::string run(const std::string& script) { return testing_support::run_on(runner, script).output; }
};

std::vector<int32_t> drain(tray::TrayState& tray) {
    std::vector<int32_t> codes;
    for (const tray::QueuedEvent& event : tray.queue.events) codes.push_back(event.code);
    tray.queue.events.clear();
    return codes;
}

TEST(Tray, MouseAndCommandsBecomeEvents) {
    TrayBed bed;
    tray_start(bed.runner, true);
    tray::TrayState& tray = bed.tray();
    EXPECT_TRUE(bed.icon_present());
    tray.menuMask = 0;  // no menu: the events alone
    int32_t a = tray::create_item(tray, WString(u"a"), -1, -1, false, false);
    int32_t r1 = tray::create_item(tray, WString(u"r1"), -1, -1, true, false);
    int32_t r2 = tray::create_item(tray, WString(u"r2"), -1, -1, true, false);
    ASSERT_EQ(a, 7);
    tray::set_item_state(tray, a, 0x200);  // the default item answers a primary double-click
    for (UINT mouse : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP,
                       WM_RBUTTONDBLCLK})
        SendMessageW(bed.window, tray::kNotifyMessage, 1, LPARAM(mouse));
    EXPECT_EQ(drain(tray), (std::vector<int32_t>{-11, -7, -8, a, -13, -9, -10, -14}));
    // A chosen item ticks (plain: toggles; radio: within its run) and queues its identifier.
    SendMessageW(bed.window, WM_COMMAND, WPARAM(a), 0);
    SendMessageW(bed.window, WM_COMMAND, WPARAM(r1), 0);
    SendMessageW(bed.window, WM_COMMAND, WPARAM(r2), 0);
    EXPECT_EQ(drain(tray), (std::vector<int32_t>{a, r1, r2}));
    EXPECT_EQ(tray::item_state(tray, a) & 5, 1);
    EXPECT_EQ(tray::item_state(tray, r1) & 5, 4);
    EXPECT_EQ(tray::item_state(tray, r2) & 5, 1);
    // While paused a chosen item does nothing.
    bed.runner.paused = true;
    SendMessageW(bed.window, WM_COMMAND, WPARAM(a), 0);
    EXPECT_TRUE(drain(tray).empty());
    EXPECT_EQ(tray::item_state(tray, a) & 5, 1);
    bed.runner.paused = false;
    // The exit item asks the run to end.
    SendMessageW(bed.window, WM_COMMAND, WPARAM(tray::kExitItem), 0);
    EXPECT_TRUE(bed.runner.host->exitRequested);
    EXPECT_EQ(bed.runner.host->exitReason, EXIT_BY_TRAY_MENU);
}

// The menu opens on a secondary press: pause and standard items while open, closed by a timer.
UINT_PTR menuTimer = 0;
bool pausedWhileOpen = false;
int32_t pauseStateWhileOpen = 0;
void CALLBACK close_menu(HWND, UINT, UINT_PTR, DWORD) {
    KillTimer(nullptr, menuTimer);
    pausedWhileOpen = windowRunner->paused;
    pauseStateWhileOpen = tray::item_state(tray::state(*windowRunner), tray::kPauseItem);
    EndMenu();
}

TEST(Tray, MenuPausesWhileOpenAndKeepsUserItemsAboveTheStandardOnes) {
    TrayBed bed;
    tray_start(bed.runner, true);
    tray::TrayState& tray = bed.tray();
    int32_t a = tray::create_item(tray, WString(u"a"), -1, -1, false, false);
    menuTimer = SetTimer(nullptr, 0, 50, close_menu);
    SendMessageW(bed.window, tray::kNotifyMessage, 1, LPARAM(WM_RBUTTONDOWN));
    EXPECT_TRUE(pausedWhileOpen);
    EXPECT_EQ(pauseStateWhileOpen & 5, 1);
    EXPECT_FALSE(bed.runner.paused);
    EXPECT_TRUE(tray.standardShown);
    HMENU menu = tray.menu;
    ASSERT_EQ(GetMenuItemCount(menu), 5);  // a, separator, pause, separator, exit
    int32_t last = tray::create_item(tray, WString(u"b"), -1, -1, false, false);
    int32_t first = tray::create_item(tray, WString(u"c"), -1, 0, false, false);
    int32_t past = tray::create_item(tray, WString(u"d"), -1, 40, false, false);
    std::vector<UINT> order;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) order.push_back(GetMenuItemID(menu, i));
    EXPECT_EQ(order, (std::vector<UINT>{UINT(first), UINT(a), UINT(last), UINT(past), 5, 4, 6, 3}));
    // The pause item toggles the pause; the run loop honours it.
    SendMessageW(bed.window, WM_COMMAND, WPARAM(tray::kPauseItem), 0);
    EXPECT_TRUE(bed.runner.paused);
    SendMessageW(bed.window, WM_COMMAND, WPARAM(tray::kPauseItem), 0);
    EXPECT_FALSE(bed.runner.paused);
    drain(tray);
}

// Chooses item 7 and releases the primary button once the script has set the release's function.
UINT_PTR postTimer = 0;
void CALLBACK post_choice(HWND, UINT, UINT_PTR, DWORD) {
    if (tray::state(*windowRunner).eventFunctions[size_t(tray::EV_PRIMARY_UP + 14)].empty()) return;
    KillTimer(nullptr, postTimer);
    HWND window = HWND(windowRunner->host->mainWindow);
    PostMessageW(window, WM_COMMAND, 7, 0);
    PostMessageW(window, tray::kNotifyMessage, 1, LPARAM(WM_LBUTTONUP));
}

TEST(Tray, CallbackModeRunsTheFunctionsFromTheRunLoop) {
    TrayBed bed;
    bed.runner.options.trayOnEvent = true;
    postTimer = SetTimer(nullptr, 0, 10, post_choice);
    std::string output = bed.run(
        "Function OnItem()\n  Print(\"item \" & @TrayItem & @CRLF)\nEndFunction\n"
        "Function OnUp()\n  Print(\"up \" & @TrayItem & @CRLF)\nEndFunction\n"
        "TrayMenuMode(0)\nPrint(TrayGetEvent() & @error & @CRLF)\nTrayOnEvent(-3, \"OnUp\")\nTrayState(1)\n"
        "TrayEntrySetOnEvent(TrayAddEntry(\"a\"), \"OnItem\")\nTrayOnEvent(-8, \"OnUp\")\n"
        "Sleep(300)\nPrint(\"end\" & @CRLF)\n");
    KillTimer(nullptr, postTimer);
    EXPECT_EQ(output, "01\nup -3\nitem 7\nup -8\nend\n");
}

TEST(Tray, EveryEndOfARunRemovesTheIcon) {
    const char* scripts[] = {
        "Print(@TrayShown)\n",              // the end of the script
        "Print(@TrayShown)\nExit 3\n",      // the exit statement
        "Print(@TrayShown)\n$x = 1 +\n",    // a fatal error
    };
    for (const char* script : scripts) {
        TrayBed bed;
        tray_start(bed.runner, true);
        EXPECT_TRUE(bed.icon_present());
        EXPECT_EQ(bed.run(script).substr(0, 1), "1") << script;
        EXPECT_FALSE(bed.icon_present()) << script;
        EXPECT_FALSE(bed.runner.host->trayIconShown);
    }
    // The session ends: the icon goes at once.
    TrayBed bed;
    tray_start(bed.runner, true);
    SendMessageW(bed.window, WM_ENDSESSION, TRUE, 0);
    EXPECT_FALSE(bed.icon_present());
}

// The index the next USER (menu, icon) or GDI object gets: it rises only while such objects leak.
uintptr_t next_user_index() {
    HMENU probe = CreatePopupMenu();
    DestroyMenu(probe);
    return uintptr_t(probe) & 0xFFFF;
}
uintptr_t next_gdi_index() {
    HGDIOBJ probe = CreateSolidBrush(0);
    DeleteObject(probe);
    return uintptr_t(probe) & 0xFFFF;
}

TEST(Tray, ItemAndIconCyclesLeaveNothingBehind) {
    TrayBed bed;
    tray_start(bed.runner, false);  // hidden: the cycles measure handles, not the shell's traffic
    tray::TrayState& tray = bed.tray();
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    WString library = WString(reinterpret_cast<const char16_t*>(system)) + u"\\shell32.dll";
    auto cycle = [&] {
        int32_t sub = tray::create_item(tray, WString(u"sub"), -1, -1, false, true);
        tray::create_item(tray, WString(u"inner"), sub, -1, true, false);
        tray::delete_item(tray, sub);
        tray::set_pause_icon(tray, library, 3);  // an extracted icon, destroyed by the next
        tray::set_pause_icon(tray, WString(u"info"), 0);
    };
    for (int k = 0; k < 50; ++k) cycle();
    uintptr_t user = next_user_index(), gdi = next_gdi_index();
    int64_t memory = testing_support::working_set_bytes();
    for (int k = 0; k < 10000; ++k) cycle();
    EXPECT_LE(next_user_index(), user + 8);
    EXPECT_LE(next_gdi_index(), gdi + 8);
    EXPECT_LT(testing_support::working_set_bytes() - memory, int64_t(4) << 20);
    EXPECT_EQ(tray.highestItem, 0);
}

}  // namespace
}  // namespace wisp
#endif
