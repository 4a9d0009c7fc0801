// Mouse cursors of windows and controls (WM_SETCURSOR), tooltips of controls, the F1 help command.
#include "gui/gui_state.h"
#include "platform/win32/win32_raii.h"

namespace wisp::gui {

namespace {

// Cursor numbers of scripts and the system cursors they show; unlisted numbers show the arrow.
struct CursorRow {
    int32_t number;
    const wchar_t* cursor;  // null: no cursor
};
const CursorRow kCursors[] = {
    {0, IDC_HAND},     {1, IDC_APPSTARTING}, {3, IDC_CROSS},    {4, IDC_HELP},     {5, IDC_IBEAM},
    {7, IDC_NO},       {9, IDC_SIZEALL},     {10, IDC_SIZENESW}, {11, IDC_SIZENS},  {12, IDC_SIZENWSE},
    {13, IDC_SIZEWE},  {14, IDC_UPARROW},    {15, IDC_WAIT},    {16, nullptr},
};

HCURSOR cursor_of(int32_t number) {
    // Number 16 has a row with a null cursor, so the result is null and SetCursor hides the
    // pointer. A number without a row, such as 2, leaves the loop and gets the arrow. These are
    // shared system cursors, so they need no destroying.
    for (const CursorRow& row : kCursors)
        if (row.number == number) return row.cursor ? LoadCursorW(nullptr, row.cursor) : nullptr;
    return LoadCursorW(nullptr, IDC_ARROW);
}

}  // namespace

bool set_cursor(GuiState& gui, WindowRecord& w, HWND under, WORD hit) {
    if (hit != HTCLIENT) return false;
    if (w.controlCursorsUsed) {
        ControlRecord* c = gui.control_by_window(under);
        // A cursorId of -1 means the control has no cursor of its own, so the window's cursor
        // below applies.
        if (c && c->cursorId != -1) {
            SetCursor(cursor_of(c->cursorId));
            return true;
        }
    }
    SetCursor(cursor_of(w.cursorId));
    return w.cursorForced;
}

bool set_tooltip(ControlRecord& c, const WString& text, const WString& title, int32_t icon, int32_t flags) {
    switch (c.kind) {
    case Kind::animation:
    case Kind::context_menu:
    case Kind::menu:
    case Kind::menu_item:
    case Kind::tree_item:
    case Kind::list_item:
    case Kind::event_only:
    case Kind::drawing:
    case Kind::embedded_object:
    case Kind::tab_page:
        return false;
    default:
        break;
    }
    if (!c.hwnd) return false;
    // A repeated call replaces the earlier tooltip. If creation then fails, c.tooltip is null, so
    // the next call has no stale handle to destroy.
    if (c.tooltip) DestroyWindow(c.tooltip);
    DWORD style = WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX | (flags & 1 ? TTS_BALLOON : 0);
    c.tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, style, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, GetParent(c.hwnd), nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!c.tooltip) return false;
    TTTOOLINFOW tool = {};
    tool.cbSize = sizeof tool;
    // TTF_IDISHWND makes uId the control's window handle, and TTF_SUBCLASS lets the tooltip watch
    // that window's mouse messages itself, so none have to be relayed. Flags 3 gives a centred
    // balloon.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS | (flags & 2 ? TTF_CENTERTIP : 0);
    tool.hwnd = GetParent(c.hwnd);
    tool.uId = UINT_PTR(c.hwnd);
    tool.lpszText = const_cast<wchar_t*>(win32::wide(text));
    SendMessageW(c.tooltip, TTM_ADDTOOLW, 0, LPARAM(&tool));
    // A maximum width is what enables multi-line tips, so line breaks in the text take effect.
    SendMessageW(c.tooltip, TTM_SETMAXTIPWIDTH, 0, GetSystemMetrics(SM_CXSCREEN));
    if (!title.empty()) SendMessageW(c.tooltip, TTM_SETTITLEW, WPARAM(icon), LPARAM(win32::wide(title)));
    return true;
}

bool run_help_command(const WindowRecord& w) {
    if (w.helpCommand.empty()) return false;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process = {};
    // CreateProcessW may write into its command line, so it gets a copy and the window's record
    // stays unchanged.
    WString line = w.helpCommand;
    if (CreateProcessW(nullptr, win32::wide(line.mutable_data()), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS,
                       nullptr, nullptr, &startup, &process)) {
        // Closing the handles does not end the process, which runs on without being waited for.
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    // True means that a help command is set, even if its process could not be started.
    return true;
}

}  // namespace wisp::gui
