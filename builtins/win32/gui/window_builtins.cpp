// Script windows: creation with its defaults, state, style, the current window, groups, the
// layout cursor, colours and the default font of new controls.
#include "builtins/win32/gui/gui_family.h"
#include "platform/win32/win32_raii.h"

#include <commctrl.h>

namespace wisp::gui {

namespace {

// Creates and manages script windows, each described by a WindowRecord in gui.windows that is
// found again through its index. window_create fills the record, and nearly all other handlers get
// theirs from window_argument, which falls back to the current window. Visibility goes through
// show_state, which keeps the record's shown flag in step with ShowWindow; repainting and style
// changes rely on that flag. Colour, font and layout setters mainly store values in the record.
// The first state change of a window also settles which tab page is showing.
constexpr DWORD kDefaultStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// Travels in the extended style argument but is removed before the window is created, so it only
// selects placement relative to the parent.
constexpr DWORD kInsideParent = 0x40;

void bring_to_front(HWND hwnd) {
    SetForegroundWindow(hwnd);
    SetActiveWindow(hwnd);
}

// Returns false in one case only: a plain show request for a window that is already shown. Unknown
// states do nothing and return true.
bool show_state(WindowRecord& w, int32_t state) {
    switch (state) {
    case 0:
        ShowWindow(w.hwnd, SW_HIDE);
        w.shown = false;
        return true;
    case 1:
    case 4:
    case 5:
    case 8:
        if (w.shown) return false;
        ShowWindow(w.hwnd, state);
        // The other two show states in this group, 4 and 8, leave the foreground window alone.
        if (state == 1 || state == 5) bring_to_front(w.hwnd);
        w.shown = true;
        return true;
    case 2:
        // State 2 counts as shown even if the window was hidden before, while state 6 minimises
        // only a window that is already shown.
        w.shown = true;
        ShowWindow(w.hwnd, SW_MINIMIZE);
        return true;
    case 6:
        if (w.shown) ShowWindow(w.hwnd, SW_MINIMIZE);
        return true;
    case 3:
    case 9:
        if (w.shown) {
            ShowWindow(w.hwnd, state);
            bring_to_front(w.hwnd);
        }
        return true;
    case 64:
    case 65:
        EnableWindow(w.hwnd, state == 64);
        return true;
    case 66:
        // Windows allows one locked window at a time, and passing null in state 67 is what lifts
        // the lock.
        LockWindowUpdate(w.hwnd);
        w.locked = true;
        return true;
    case 67:
        LockWindowUpdate(nullptr);
        w.locked = false;
        // Repaints everything, since drawing was held back during the lock.
        InvalidateRect(w.hwnd, nullptr, TRUE);
        return true;
    default:
        return true;
    }
}

// Stores a colour argument into `field`: converted, -1 kept as none.
void store_colour(int32_t& field, const Variant& v) { field = system_colour(v.to_int32()); }

void redraw_if_shown(const WindowRecord& w) {
    if (w.shown) InvalidateRect(w.hwnd, nullptr, TRUE);
}

}  // namespace

// The order matters: work out style and position, put the record in its slot, create the window
// hidden, complete the record, and only then show it. The result stays 0 until the end, so each
// early return reports failure.
int32_t window_create(ScriptRunner& runner, Args args, Variant& result) {
    GuiState& gui = state_of(runner);
    int32_t width = number_or(args, 1), height = number_or(args, 2), left = number_or(args, 3), top = number_or(args, 4);
    DWORD style = argument_given(args, 5) && args[5].to_int32() != -1 ? DWORD(args[5].to_int32()) : kDefaultStyle;
    DWORD exStyle = argument_given(args, 6) && args[6].to_int32() != -1 ? DWORD(args[6].to_int32()) : 0;
    HWND parent = argument_given(args, 7) ? reinterpret_cast<HWND>(uintptr_t(args[7].to_handle())) : nullptr;
    style |= WS_CLIPSIBLINGS;
    // Windows shows title bar buttons only together with a system menu.
    if (style & (WS_MAXIMIZEBOX | WS_SIZEBOX)) style |= WS_SYSMENU;
    result.set_int32(0);
    bool inside = exStyle & kInsideParent;
    if (inside) {
        if (!parent) {
            set_call_error(runner, 1);
            return kBuiltinDone;
        }
        exStyle &= ~kInsideParent;
        RECT outer = {}, client = {};
        GetWindowRect(parent, &outer);
        GetClientRect(parent, &client);
        // Makes the offset relative to the parent's client area. With a parent spanning 100 to
        // 506, a client width of 400 and a 3-pixel frame, 506 - 400 - 3 = 103 is the client's left
        // edge, so an offset of 10 becomes 113.
        left += outer.right - client.right - GetSystemMetrics(SM_CXFIXEDFRAME);
        top += outer.bottom - client.bottom - GetSystemMetrics(SM_CYFIXEDFRAME) +
               ((style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0);
    }
    if (width == -1) width = 400;
    if (height == -1) height = 400;
    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Centres in the work area, which leaves out the taskbar. For an area from 0 to 1920, a width
    // of 400 and a 3-pixel frame, left is 1517 / 2 = 758.
    if (left == -1 && !inside) left = (work.left + work.right - width - GetSystemMetrics(SM_CXFIXEDFRAME)) / 2;
    if (top == -1 && !inside) {
        top = (work.top + work.bottom - height - GetSystemMetrics(SM_CYFIXEDFRAME)) / 2;
        if (style & WS_DLGFRAME) top -= GetSystemMetrics(SM_CYCAPTION) / 2;
    }
    // Width and height describe the client area, so the frame is added around them. The adjusted
    // rectangle can start at negative coordinates, which is why its size is later taken as right
    // minus left and bottom minus top.
    RECT frame = {0, 0, width, height};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    auto record = std::make_unique<WindowRecord>();
    // Reuses the first empty slot before growing the vector: with 0 and 2 taken, the new window
    // gets 1. Indexes are kept in the window's user data and in currentWindow, so records must not
    // move to other slots.
    size_t index = 0;
    while (index < gui.windows.size() && gui.windows[index]) ++index;
    if (index == gui.windows.size()) gui.windows.emplace_back();
    record->index = int32_t(index);
    record->parent = parent;
    if (inside) {
        record->childFlags = kPlacedInParent;
        // The owner is marked only when the parent is itself a script window; any other parent
        // leaves just the child flagged.
        if (WindowRecord* owner = gui.window_of(parent)) owner->childFlags |= kHasPlacedChildren;
    }
    WindowRecord& w = *record;
    // Stored before CreateWindowExW because that call sends messages before it returns. The
    // reference w stays valid, as only ownership of the record moves, not the record itself.
    gui.windows[index] = std::move(record);
    // Created hidden: a visible style is shown once the record is complete.
    w.hwnd = CreateWindowExW(exStyle, kWindowClass, win32::wide(args[0].text()), style & ~DWORD(WS_VISIBLE), left, top,
                             frame.right - frame.left, frame.bottom - frame.top, parent, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    if (!w.hwnd) {
        // Undoes the slot. Empty entries are then trimmed from the end only, so the indexes of the
        // remaining windows do not change.
        gui.windows[index].reset();
        while (!gui.windows.empty() && !gui.windows.back()) gui.windows.pop_back();
        set_call_error(runner, 1);
        return kBuiltinDone;
    }
    SetWindowLongPtrW(w.hwnd, GWLP_USERDATA, LONG_PTR(index));
    RECT outer = {}, client = {};
    GetWindowRect(w.hwnd, &outer);
    GetClientRect(w.hwnd, &client);
    w.left = outer.left;
    w.top = outer.top;
    // The client size at creation is kept as the design size, a baseline that window_set_style
    // also adjusts.
    w.designWidth = client.right;
    w.designHeight = client.bottom;
    SendMessageW(w.hwnd, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), 0);
    gui.sample_mouse(w, 0);
    // One timer with a 40 ms period serves all windows, started when none is running yet.
    if (!gui.pollTimer) gui.pollTimer = SetTimer(nullptr, 0, 40, poll_timer);
    ++gui.windowCount;
    gui.currentWindow = w.index;
    HWND hwnd = w.hwnd;
    if (style & WS_VISIBLE) {
        // A visible window with no width or height is destroyed again at once, and the script gets
        // 0 without a call error.
        if (width == 0 || height == 0) {
            DestroyWindow(hwnd);
            return kBuiltinDone;
        }
        // Cleared here because the window is about to be shown, so window_set_state will not
        // repeat its first-show step.
        w.firstShowPending = false;
        show_state(w, 4);
    }
    set_window_result(result, hwnd);
    return kBuiltinDone;
}

int32_t window_delete(ScriptRunner& runner, Args args, Variant& result) {
    GuiState& gui = state_of(runner);
    WindowRecord* w = window_argument(gui, args, 0);
    // The checks run left to right, so a window that in_running_sort reports is never passed to
    // DestroyWindow.
    result.set_int32(w && !in_running_sort(gui, nullptr, w->index) && DestroyWindow(w->hwnd) ? 1 : 0);
    return kBuiltinDone;
}

int32_t window_set_state(ScriptRunner& runner, Args args, Variant& result) {
    GuiState& gui = state_of(runner);
    WindowRecord* w = window_argument(gui, args, 1);
    if (!w) {
        result.set_int32(0);
        return kBuiltinDone;
    }
    // Runs once, on the first state call, whatever state is asked for. Page and tab strip are both
    // set from selectedTabPage so that they agree before the window appears.
    if (w->firstShowPending) {
        w->firstShowPending = false;
        if (w->tabOpen && w->tabStrip) {
            show_tab_page(gui, *w, w->selectedTabPage);
            SendMessageW(w->tabStrip, TCM_SETCURSEL, WPARAM(w->selectedTabPage), 0);
            w->tabOpen = false;
        }
    }
    result.set_int32(show_state(*w, number_or(args, 0, 5)) ? 1 : 0);
    return kBuiltinDone;
}

int32_t window_set_style(ScriptRunner& runner, Args args, Variant& result) {
    WindowRecord* w = window_argument(state_of(runner), args, 2);
    result.set_int32(0);
    if (!w) return kBuiltinDone;
    int32_t style = args[0].to_int32(), exStyle = number_or(args, 1);
    LONG before = GetWindowLongW(w->hwnd, GWL_STYLE);
    // SetWindowLongW returns the previous value, which may rightly be 0. Clearing the error first
    // lets a 0 with an error be told from a 0 that was simply the old style.
    SetLastError(0);
    if (style != -1 && !SetWindowLongW(w->hwnd, GWL_STYLE, style) && GetLastError()) return kBuiltinDone;
    if (exStyle != -1 && !SetWindowLongW(w->hwnd, GWL_EXSTYLE, exStyle) && GetLastError()) return kBuiltinDone;
    if (w->shown) {
        LONG now = style == -1 ? before : style;
        // WS_CAPTION is made of two bits, so both must be present; a window with only a border
        // does not count as having a caption.
        bool hadCaption = (before & WS_CAPTION) == WS_CAPTION, hasCaption = (now & WS_CAPTION) == WS_CAPTION;
        if (hadCaption != hasCaption) w->designHeight += hasCaption ? GetSystemMetrics(SM_CYCAPTION) : -GetSystemMetrics(SM_CYCAPTION);
        // Windows caches frame data, so a new style shows fully only after SWP_FRAMECHANGED. The
        // other flags keep position, size and stacking order.
        SetWindowPos(w->hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    }
    result.set_int32(1);
    return kBuiltinDone;
}

int32_t window_style_read(ScriptRunner& runner, Args args, Variant& result) {
    WindowRecord* w = window_argument(state_of(runner), args, 0);
    if (!w) {
        // Without a window the script gets the number 0 and not an array, so it can test for that
        // before indexing.
        result.set_int32(0);
        return kBuiltinDone;
    }
    const int32_t size = 2;
    result.set_array(ArrayBlock::create(std::span<const int32_t>(&size, 1)));
    result.array()->element(0).set_int32(GetWindowLongW(w->hwnd, GWL_STYLE));
    result.array()->element(1).set_int32(GetWindowLongW(w->hwnd, GWL_EXSTYLE));
    return kBuiltinDone;
}

int32_t window_switch(ScriptRunner& runner, Args args, Variant& result) {
    GuiState& gui = state_of(runner);
    // Read before the switch, because the result is the window that was current until now. It is 0
    // if there was none, even though the switch succeeds.
    WindowRecord* previous = gui.current();
    WindowRecord* w = gui.window_of(reinterpret_cast<HWND>(uintptr_t(args[0].to_handle())));
    result.set_int32(0);
    if (!w) return kBuiltinDone;
    if (argument_given(args, 1)) {
        ControlRecord* page = gui.control(args[1].to_int32());
        // Unlike window_argument, a bad handle or page returns before currentWindow is assigned,
        // so the old window stays current.
        if (!page || page->kind != Kind::tab_page || page->window != w->index) return kBuiltinDone;
        int32_t count = int32_t(SendMessageW(w->tabStrip, TCM_GETITEMCOUNT, 0, 0)), id = gui.control_id(*page);
        // The strip knows pages by position and the script by id, so each tab's lParam is compared
        // with the control id to find the position.
        for (int32_t k = 0; k < count; ++k) {
            TCITEMW item = {};
            item.mask = TCIF_PARAM;
            if (SendMessageW(w->tabStrip, TCM_GETITEMW, WPARAM(k), LPARAM(&item)) && item.lParam == id) w->openTabPage = k;
        }
        w->tabOpen = true;
    }
    gui.currentWindow = w->index;
    if (previous) set_window_result(result, previous->hwnd);
    return kBuiltinDone;
}

int32_t window_start_group(ScriptRunner& runner, Args args, Variant& result) {
    WindowRecord* w = window_argument(state_of(runner), args, 0);
    if (w) w->groupStarted = false;
    result.set_int32(w ? 1 : 0);
    return kBuiltinDone;
}

int32_t window_set_layout_cursor(ScriptRunner& runner, Args args, Variant& result) {
    WindowRecord* w = window_argument(state_of(runner), args, 4);
    result.set_int32(w ? 1 : 0);
    if (!w) return kBuiltinDone;
    w->cursorX = args[0].to_int32();
    w->cursorY = args[1].to_int32();
    // Zero, negative and omitted sizes keep the previous width, and the same goes for the height
    // below.
    if (number_or(args, 2) > 0) w->cursorW = args[2].to_int32();
    if (number_or(args, 3) > 0) w->cursorH = args[3].to_int32();
    return kBuiltinDone;
}

int32_t window_set_background_colour(ScriptRunner& runner, Args args, Variant& result) {
    GuiState& gui = state_of(runner);
    WindowRecord* w = window_argument(gui, args, 1);
    result.set_int32(w ? 1 : 0);
    if (!w) return kBuiltinDone;
    store_colour(w->backColour, args[0]);
    // The old brush is given back before its pointer is overwritten. A colour of -1 leaves the
    // window without a brush of its own.
    if (w->backBrush) gui.brush_release(w->backBrush);
    w->backBrush = w->backColour == -1 ? nullptr : gui.brush_acquire(w->backColour);
    redraw_if_shown(*w);
    return kBuiltinDone;
}

int32_t window_set_control_background(ScriptRunner& runner, Args args, Variant& result) {
    WindowRecord* w = window_argument(state_of(runner), args, 1);
    // Only the record changes; unlike the window background, nothing is repainted here.
    if (w) store_colour(w->controlBackColour, args[0]);
    result.set_int32(w ? 1 : 0);
    return kBuiltinDone;
}

int32_t window_set_control_text_colour(ScriptRunner& runner, Args args, Variant& result) {
    WindowRecord* w = window_argument(state_of(runner), args, 1);
    if (w) store_colour(w->controlTextColour, args[0]);
    result.set_int32(w ? 1 : 0);
    return kBuiltinDone;
}

int32_t window_set_font(ScriptRunner& runner, Args args, Variant& result) {
    WindowRecord* w = window_argument(state_of(runner), args, 4);
    result.set_int32(w ? 1 : 0);
    if (!w) return kBuiltinDone;
    double size = args[0].to_double();
    // Sizes are kept in tenths, so 8.5 becomes 85. For size, weight and attributes, -1 keeps the
    // earlier value.
    if (size != -1) w->defaultFont.size = int32_t(size * 10);
    if (number_or(args, 1) != -1) w->defaultFont.weight = args[1].to_int32();
    if (number_or(args, 2) != -1) w->defaultFont.attributes = args[2].to_int32();
    // Face and quality do not keep their earlier values: leaving them out resets them to an empty
    // name and 2.
    w->defaultFont.face = argument_given(args, 3) ? args[3].text() : WString();
    w->defaultFont.quality = number_or(args, 5, 2);
    redraw_if_shown(*w);
    return kBuiltinDone;
}

int32_t window_set_cursor(ScriptRunner& runner, Args args, Variant& result) {
    WindowRecord* w = window_argument(state_of(runner), args, 2);
    result.set_int32(1);
    if (!w) return kBuiltinDone;
    w->cursorId = number_or(args, 0, 2);
    w->cursorForced = number_or(args, 1, 0) != 0;
    // Posts the message that a mouse move over the client area would cause, so the new cursor can
    // appear without waiting for the mouse to move.
    PostMessageW(w->hwnd, WM_SETCURSOR, WPARAM(w->hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return kBuiltinDone;
}

int32_t window_set_help_command(ScriptRunner& runner, Args args, Variant& result) {
    WindowRecord* w = window_argument(state_of(runner), args, 1);
    if (w) w->helpCommand = args[0].text();
    result.set_int32(w ? 1 : 0);
    return kBuiltinDone;
}

}  // namespace wisp::gui
