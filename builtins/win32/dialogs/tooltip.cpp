// The free-floating tooltip: one tracking tip of the runner's, moved and retitled per call.
#include "builtins/win32/dialogs/dialogs.h"

#include <commctrl.h>

namespace wisp::dialogs {

namespace {

// The struct only points into `text`, so the caller's string has to outlive the messages that
// carry it. Owner window and id stay zero, so each call describes the same single tool.
TTTOOLINFOW tool_description(const WString& text, bool centred) {
    TTTOOLINFOW tool = {};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_TRACK | TTF_ABSOLUTE | TTF_TRANSPARENT | (centred ? TTF_CENTERTIP : 0);
    tool.lpszText = const_cast<wchar_t*>(win32::wide(text));
    return tool;
}

// Keeps a tip of `width` x `height` at (x, y) inside the work area of the nearest monitor.
void keep_inside(int& x, int& y, int width, int height) {
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    RECT area{};
    if (GetMonitorInfoW(MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST), &info)) area = info.rcWork;
    else GetWindowRect(GetDesktopWindow(), &area);
    // With a right edge of 1920 and a width of 200, x = 1800 becomes 1719; the vertical axis works
    // the same way.
    if (x < area.left) x = area.left;
    else if (x > area.right - width - 1) x = area.right - width - 1;
    if (y < area.top) y = area.top;
    else if (y > area.bottom - height - 1) y = area.bottom - height - 1;
}

}  // namespace

// Reuses the window kept in the runner's state or creates it, then sets text, title and position
// in that order, so the size measured for option 4 already includes the new content. Option 1 asks
// for a balloon and 2 centres the tip on the point; 5 is a balloon kept inside the work area.
int32_t tooltip_show(ScriptRunner& runner, Args args, Variant& result) {
    POINT cursor{};
    GetCursorPos(&cursor);
    int x = argument_given(args, 1) ? args[1].to_int32() : cursor.x + 16;
    int y = argument_given(args, 2) ? args[2].to_int32() : cursor.y + 16;
    WString title = argument_given(args, 3) ? args[3].text() : WString();
    int icon = argument_given(args, 4) ? args[4].to_int32() : 0;
    int options = argument_given(args, 5) ? args[5].to_int32() : 0;
    bool balloon = options & 0x1;
    WString text = args[0].text();
    TTTOOLINFOW tool = tool_description(text, options & 0x2);

    HWND& tip = runner.slot<NotificationState>().tooltipWindow;
    // A tip of the other shape is replaced, not restyled; clearing the slot leads into the
    // creation branch below.
    if (tip && ((GetWindowLongW(tip, GWL_STYLE) & TTS_BALLOON) != 0) != balloon) {
        DestroyWindow(tip);
        tip = nullptr;
    }
    if (tip) {
        SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, LPARAM(&tool));
    } else {
        tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                              TTS_ALWAYSTIP | TTS_NOPREFIX | (balloon ? TTS_BALLOON : 0), CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleW(nullptr),
                              nullptr);
        if (!tip) return kBuiltinDone;
        SendMessageW(tip, TTM_ADDTOOLW, 0, LPARAM(&tool));
        RECT desktop{};
        GetWindowRect(GetDesktopWindow(), &desktop);
        SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, desktop.right);
    }
    // Sent on each call because the window is reused: a null title clears the one an earlier call
    // left.
    if (SendMessageW(tip, TTM_SETTITLEW, WPARAM(icon), LPARAM(title.empty() ? nullptr : win32::wide(title))))
        SendMessageW(tip, TTM_UPDATE, 0, 0);
    else
        result.set_int32(0);
    if (!IsWindowVisible(tip)) {
        // The hidden tip is activated far off screen, so it has its real size before GetWindowRect
        // measures it.
        SendMessageW(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(-10000, -10000));
        SendMessageW(tip, TTM_TRACKACTIVATE, TRUE, LPARAM(&tool));
    }
    if (options & 0x4) {
        RECT r{};
        GetWindowRect(tip, &r);
        keep_inside(x, y, r.right - r.left, r.bottom - r.top);
    }
    SendMessageW(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(x, y));
    return kBuiltinDone;
}

}  // namespace wisp::dialogs
