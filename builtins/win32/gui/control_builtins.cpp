// Controls: creation of each kind, deletion, handles, reading, data, state bits, colours,
// limits, moving, resize flags and raw messages.
#include "builtins/win32/gui/gui_family.h"
#include "platform/win32/win32_raii.h"

#include <commctrl.h>

namespace wisp::gui {

namespace {

// Kinds whose arguments start with a text.
constexpr bool takes_text(Kind k) {
    // A kind missing from this list has its first argument read as text, which moves the numbers
    // up by one position, so a new kind without a text has to be added here.
    return k != Kind::progress_bar && k != Kind::slider && k != Kind::tab_strip && k != Kind::tree_view &&
           k != Kind::drawing && k != Kind::event_only && k != Kind::context_menu;
}

ControlRecord* control_argument(ScriptRunner& runner, Args args) {
    return state_of(runner).control(args.empty() ? -1 : args[0].to_int32());
}

}  // namespace

// The kind is a template argument, so the argument layout is settled at compile time. A button
// takes its text at 0 and numbers from 1; an icon takes a text, the icon and numbers from 2; a
// progress bar takes numbers from 0.
template <Kind K>
int32_t control_create(ScriptRunner& runner, Args args, Variant& result) {
    GuiState& gui = state_of(runner);
    CreateRequest request;
    request.kind = K;
    size_t first = 0;
    if constexpr (takes_text(K)) {
        request.text = args[0].text();
        first = 1;
    }
    if constexpr (K == Kind::icon || K == Kind::animation) {  // the icon or resource
        request.which = args[1];
        first = 2;
    }
    for (size_t k = 0; k < 6 && first + k < args.size(); ++k) request.numbers[k] = number_or(args, first + k);
    int32_t id = create_control(runner, gui, request);
    if (id == 0) set_call_error(runner, 1);
    // Zero is the failure. A negative id counts as success without an id to hand out, so the
    // script gets 1.
    result.set_int32(id < 0 ? 1 : id);
    return kBuiltinDone;
}

// The template body exists only in this file, so a kind used from another file needs its line here
// or the link fails.
template int32_t control_create<Kind::button>(ScriptRunner&, Args, Variant&);
template int32_t control_create<Kind::checkbox>(ScriptRunner&, Args, Variant&);
template int32_t control_create<Kind::combo_box>(ScriptRunner&, Args, Variant&);
template int32_t control_create<Kind::date_picker>(ScriptRunner&, Args, Variant&);
template int32_t control_create<Kind::event_only>(ScriptRunner&, Args, Variant&);
template int32_t control_create<Kind::text_area>(ScriptRunner&, Args, Variant&);
template int32_t control_create<Kind::group_box>(ScriptRunner&, Args, Variant&);
template int32_t control_create<Kind::text_field>(ScriptRunner&, Args, Variant&);
template int32_t control_create<Kind::label>(ScriptRunner&, Args, Variant&);
template int32_t control_create<Kind::list_box>(ScriptRunner&, Args, Variant&);
template int32_t control_create<Kind::list_view>(ScriptRunner&, Args, Variant&);
template int32_t control_create<Kind::list_item>(ScriptRunner&, Args, Variant&);
template int32_t control_create<Kind::month_calendar>(ScriptRunner&, Args, Variant&);
template int32_t control_create<Kind::progress_bar>(ScriptRunner&, Args, Variant&);
template int32_t control_create<Kind::radio_button>(ScriptRunner&, Args, Variant&);
template int32_t control_create<Kind::slider>(ScriptRunner&, Args, Variant&);
template int32_t control_create<Kind::tab_strip>(ScriptRunner&, Args, Variant&);
template int32_t control_create<Kind::tab_page>(ScriptRunner&, Args, Variant&);
template int32_t control_create<Kind::tree_view>(ScriptRunner&, Args, Variant&);
template int32_t control_create<Kind::context_menu>(ScriptRunner&, Args, Variant&);
template int32_t control_create<Kind::menu>(ScriptRunner&, Args, Variant&);
template int32_t control_create<Kind::menu_item>(ScriptRunner&, Args, Variant&);
template int32_t control_create<Kind::tree_item>(ScriptRunner&, Args, Variant&);
template int32_t control_create<Kind::spin_buttons>(ScriptRunner&, Args, Variant&);
template int32_t control_create<Kind::picture>(ScriptRunner&, Args, Variant&);
template int32_t control_create<Kind::icon>(ScriptRunner&, Args, Variant&);
template int32_t control_create<Kind::animation>(ScriptRunner&, Args, Variant&);
template int32_t control_create<Kind::drawing>(ScriptRunner&, Args, Variant&);

int32_t control_delete(ScriptRunner& runner, Args args, Variant& result) {
    GuiState& gui = state_of(runner);
    int32_t id = args[0].to_int32();
    // The sort check comes first: when it is true, delete_control is not reached and the result is
    // 0.
    result.set_int32(!in_running_sort(gui, gui.control(id), -1) && gui.delete_control(id) ? 1 : 0);
    return kBuiltinDone;
}

// The value depends on the kind: tree items give their item handle, menus their popup and a menu
// item 0. Other kinds give their window, and an unknown id is treated as a null window.
int32_t control_handle(ScriptRunner& runner, Args args, Variant& result) {
    ControlRecord* c = control_argument(runner, args);
    if (c && c->kind == Kind::tree_item) result.set_handle(uint32_t(uintptr_t(c->treeItem)));
    else if (c && (c->kind == Kind::context_menu || c->kind == Kind::menu)) result.set_handle(uint32_t(uintptr_t(c->popup)));
    else if (c && c->kind == Kind::menu_item) result.set_handle(0);
    else set_window_result(result, c ? c->hwnd : nullptr);
    return kBuiltinDone;
}

int32_t control_state_read(ScriptRunner& runner, Args args, Variant& result) {
    ControlRecord* c = control_argument(runner, args);
    // -1 marks an unknown control. For a list view the value is the sort column, not the state
    // bits.
    result.set_int32(!c ? -1 : c->kind == Kind::list_view ? c->sortColumn : c->state);
    return kBuiltinDone;
}

int32_t control_read(ScriptRunner& runner, Args args, Variant& result) {
    GuiState& gui = state_of(runner);
    ControlRecord* c = control_argument(runner, args);
    if (c) read_control(gui, *c, number_or(args, 1, 0) == 1, result);
    else result.set_int32(0);
    return kBuiltinDone;
}

int32_t control_set_data(ScriptRunner& runner, Args args, Variant& result) {
    GuiState& gui = state_of(runner);
    ControlRecord* c = control_argument(runner, args);
    WString extra = argument_given(args, 2) ? args[2].text() : WString();
    result.set_int32(c ? set_control_data(gui, *c, args[1].text(), extra) : 0);
    return kBuiltinDone;
}

int32_t control_set_state(ScriptRunner& runner, Args args, Variant& result) {
    GuiState& gui = state_of(runner);
    ControlRecord* c = control_argument(runner, args);
    result.set_int32(c ? set_control_state(gui, *c, args[1].to_int32()) : 0);
    return kBuiltinDone;
}

namespace {

enum class ColourPart { Background, Text };

constexpr int32_t kAlternateRows = int32_t(0xFE000000);  // list view: item backgrounds on odd rows only

// Both colour functions come through here. The result stays 0 until the kind has accepted the
// colour. Which negative values are refused differs by kind, so the test sits in the cases instead
// of in front of the switch.
int32_t set_colour(ScriptRunner& runner, Args args, Variant& result, ColourPart part) {
    GuiState& gui = state_of(runner);
    ControlRecord* c = control_argument(runner, args);
    int32_t colour = system_colour(args[1].to_int32());
    result.set_int32(0);
    if (!c) return kBuiltinDone;
    bool background = part == ColourPart::Background;
    switch (c->kind) {
    case Kind::button:  // drawn by the window from now on
        if (colour < 0) return kBuiltinDone;
        // The button type is a number in the low bits, not a set of flags, so the old one is
        // cleared before BS_OWNERDRAW goes in. The fall through then stores the colour.
        SetWindowLongW(c->hwnd, GWL_STYLE, (GetWindowLongW(c->hwnd, GWL_STYLE) & ~BS_TYPEMASK) | BS_OWNERDRAW);
        [[fallthrough]];
    case Kind::combo_box:
    case Kind::list_box:
    case Kind::text_area:
    case Kind::text_field:
    case Kind::group_box:
    case Kind::label:
    case Kind::checkbox:
    case Kind::radio_button:
    case Kind::drawing:
        if (colour < 0) return kBuiltinDone;
        if (background) gui.set_background(*c, colour);
        else c->textColour = colour;
        InvalidateRect(c->hwnd, nullptr, TRUE);
        break;
    case Kind::tree_item:
    case Kind::list_item:
        if (colour < 0) return kBuiltinDone;
        (background ? c->backColour : c->textColour) = colour;
        InvalidateRect(c->container, nullptr, TRUE);
        break;
    case Kind::tree_view:
    case Kind::progress_bar: {  // the control's own colour messages
        if (colour < 0) return kBuiltinDone;
        bool tree = c->kind == Kind::tree_view;
        UINT message = background ? (tree ? TVM_SETBKCOLOR : PBM_SETBKCOLOR) : (tree ? TVM_SETTEXTCOLOR : PBM_SETBARCOLOR);
        SendMessageW(c->hwnd, message, 0, colour);
        break;
    }
    case Kind::slider:
        // Only the background can be set on a slider. Unlike the kinds above, -1 is let through
        // here.
        if (!background || colour < -1) return kBuiltinDone;
        gui.set_background(*c, colour);
        // Hiding and showing again makes the slider redraw with the new background; SW_SHOWNA does
        // so without activating it. A hidden slider is skipped, as this would make it visible.
        if (!(c->state & ST_HIDE)) {
            ShowWindow(c->hwnd, SW_HIDE);
            ShowWindow(c->hwnd, SW_SHOWNA);
            UpdateWindow(c->hwnd);
        }
        break;
    case Kind::list_view:
        // kAlternateRows is itself negative, which is why a list view refuses only -2. That value
        // is stored in the record instead of being sent to the control.
        if (colour == -2) return kBuiltinDone;
        if (background && colour == kAlternateRows) {
            c->backColour = colour;
        } else if (background) {
            SendMessageW(c->hwnd, LVM_SETBKCOLOR, 0, colour);
            // The background behind item text is a separate setting; without this message it would
            // keep the old colour.
            SendMessageW(c->hwnd, LVM_SETTEXTBKCOLOR, 0, colour);
        } else {
            SendMessageW(c->hwnd, LVM_SETTEXTCOLOR, 0, colour);
        }
        InvalidateRect(c->hwnd, nullptr, TRUE);
        break;
    default:
        return kBuiltinDone;
    }
    result.set_int32(1);
    return kBuiltinDone;
}

}  // namespace

int32_t control_set_background_colour(ScriptRunner& runner, Args args, Variant& result) {
    return set_colour(runner, args, result, ColourPart::Background);
}

int32_t control_set_text_colour(ScriptRunner& runner, Args args, Variant& result) {
    return set_colour(runner, args, result, ColourPart::Text);
}

int32_t control_set_limit(ScriptRunner& runner, Args args, Variant& result) {
    ControlRecord* c = control_argument(runner, args);
    int32_t maximum = args[1].to_int32(), minimum = number_or(args, 2, 0);
    result.set_int32(0);
    if (!c) return kBuiltinDone;
    switch (c->kind) {
    case Kind::list_box:
        // A maximum of 0 or less leaves list boxes and text controls without a new limit, but the
        // result is still 1.
        if (maximum > 0) SendMessageW(c->hwnd, LB_SETHORIZONTALEXTENT, WPARAM(maximum), 0);
        break;
    case Kind::text_field:
        // Selects the whole text before the limit is set; only single-line fields get this, as
        // text areas enter below.
        SendMessageW(c->hwnd, EM_SETSEL, 0, -1);
        [[fallthrough]];
    case Kind::text_area:
        if (maximum > 0) SendMessageW(c->hwnd, EM_LIMITTEXT, WPARAM(maximum), 0);
        break;
    case Kind::slider:
        // Packs both ends into one 32-bit parameter, 16 bits each, with the minimum in the low
        // word. Spin buttons use a message with 32-bit ends instead.
        SendMessageW(c->hwnd, TBM_SETRANGE, TRUE, MAKELPARAM(minimum, maximum));
        break;
    case Kind::spin_buttons:
        SendMessageW(c->hwnd, UDM_SETRANGE32, WPARAM(minimum), maximum);
        break;
    default:
        return kBuiltinDone;
    }
    result.set_int32(1);
    return kBuiltinDone;
}

int32_t control_move(ScriptRunner& runner, Args args, Variant& result) {
    GuiState& gui = state_of(runner);
    ControlRecord* c = control_argument(runner, args);
    result.set_int32(0);
    if (!c || !c->hwnd) return kBuiltinDone;
    int32_t x = args[1].to_int32(), y = args[2].to_int32(), width = number_or(args, 3), height = number_or(args, 4);
    // Set before the early returns below: a move that changes nothing is a success.
    result.set_int32(1);
    if (x == -1 && y == -1 && width == -1 && height == -1) return kBuiltinDone;
    WindowRecord& w = *gui.windows[size_t(c->window)];
    // The resulting position and size are read from the window's cursor fields afterwards, so this
    // call has to come first.
    layout_place(runner, w, x, y, width, height);
    RECT r = {};
    GetWindowRect(c->hwnd, &r);
    // A width or height of -1 keeps the current size, taken from the window itself. With width -1
    // and a window from 100 to 180, cw is 80.
    int32_t cw = width == -1 ? r.right - r.left : w.cursorW, ch = height == -1 ? r.bottom - r.top : w.cursorH;
    // Compared with the recorded design geometry; an equal result skips the move and the repaint.
    if (w.cursorX == c->designX && w.cursorY == c->designY && cw == c->designW && ch == c->designH) return kBuiltinDone;
    MoveWindow(c->hwnd, w.cursorX, w.cursorY, cw, ch, TRUE);
    record_design_geometry(w, *c, true);
    if (c->kind == Kind::text_field) reattach_spins(gui, w, c->hwnd);
    InvalidateRect(c->hwnd, nullptr, TRUE);
    return kBuiltinDone;
}

int32_t control_set_resize_flags(ScriptRunner& runner, Args args, Variant& result) {
    GuiState& gui = state_of(runner);
    ControlRecord* c = control_argument(runner, args);
    int32_t flags = args[1].to_int32();
    result.set_int32(0);
    if (!c || c->resizeFlags == 0 || flags >= 1024) return kBuiltinDone;
    // Zero and negative flags keep the old ones, but the code below still runs and the result is
    // 1.
    if (flags > 0) c->resizeFlags = flags;
    WindowRecord& w = *gui.windows[size_t(c->window)];
    if (!w.firstShowPending) record_design_geometry(w, *c, false);
    result.set_int32(1);
    return kBuiltinDone;
}

int32_t control_send_message(ScriptRunner& runner, Args args, Variant& result) {
    ControlRecord* c = control_argument(runner, args);
    if (!c || !c->hwnd) {
        result.set_int32(0);
        return kBuiltinDone;
    }
    auto parameter = [&](size_t i) {
        // A string goes as the address of its text and another value as an integer, so one
        // function serves messages of both sorts.
        return args[i].is_string() ? LPARAM(win32::wide(args[i].text())) : LPARAM(args[i].to_int64());
    };
    result.set_int32(int32_t(SendMessageW(c->hwnd, UINT(args[1].to_int32()), WPARAM(parameter(2)), parameter(3))));
    return kBuiltinDone;
}

int32_t control_set_font(ScriptRunner& runner, Args args, Variant& result) {
    GuiState& gui = state_of(runner);
    ControlRecord* c = control_argument(runner, args);
    result.set_int32(0);
    if (!c || !c->hwnd || (c->options & OPT_NO_FONT)) return kBuiltinDone;
    FontSpec font = gui.windows[size_t(c->window)]->defaultFont;  // then the arguments
    double size = args[1].to_double();
    // The size is kept in tenths: 8.5 becomes 85. A size of -1 keeps the window's default.
    if (size != -1) font.size = int32_t(size * 10);
    if (number_or(args, 2) != -1) font.weight = args[2].to_int32();
    if (number_or(args, 3) != -1) font.attributes = args[3].to_int32();
    if (argument_given(args, 4) && !args[4].text().empty()) font.face = args[4].text();
    font.quality = number_or(args, 5, 2);
    HFONT made = make_font(font);
    if (!made) return kBuiltinDone;
    SendMessageW(c->hwnd, WM_SETFONT, WPARAM(made), TRUE);
    // The old font goes only after the control has been given the new one, since a font still in
    // use must not be deleted. If make_font fails, the function has already returned with the old
    // font in place.
    if (c->font) DeleteObject(c->font);
    c->font = made;
    if (c->kind == Kind::combo_box) SendMessageW(c->hwnd, CB_SETEDITSEL, 0, MAKELPARAM(-1, 0));
    InvalidateRect(c->hwnd, nullptr, TRUE);
    result.set_int32(1);
    return kBuiltinDone;
}

int32_t control_set_style(ScriptRunner& runner, Args args, Variant& result) {
    ControlRecord* c = control_argument(runner, args);
    result.set_int32(0);
    if (!c || !c->hwnd) return kBuiltinDone;
    int32_t style = args[1].to_int32(), exStyle = number_or(args, 2);
    bool edit = c->kind == Kind::text_field || c->kind == Kind::text_area;
    bool done = false;
    if (style != -1 && c->kind == Kind::spin_buttons) return kBuiltinDone;
    if (style != -1) {
        // The number replaces the style outright, so bits the control depends on are added here
        // and below, whether or not the script passed them.
        DWORD s = DWORD(style) | WS_CHILD | WS_VISIBLE;
        if (c->kind == Kind::text_area) s |= ES_MULTILINE;
        if (edit) {
            // An edit control takes a change of its read-only state through this message, not
            // through its style bits.
            SendMessageW(c->hwnd, EM_SETREADONLY, (s & ES_READONLY) ? TRUE : FALSE, 0);
            if (!(s & ES_READONLY)) s |= WS_TABSTOP;
        }
        if (c->kind == Kind::tab_strip) s |= WS_CLIPSIBLINGS;
        if (c->kind == Kind::picture) s |= SS_BITMAP;
        if (c->kind == Kind::icon) s |= SS_ICON;
        SetWindowLongW(c->hwnd, GWL_STYLE, LONG(s));
        done = true;
    }
    if (exStyle != -1) {
        SetWindowLongW(c->hwnd, GWL_EXSTYLE, exStyle);
        // A list view also gets the number as its own extended styles; the mask of 0 makes it
        // replace them all.
        if (c->kind == Kind::list_view) SendMessageW(c->hwnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, exStyle);
        done = true;
    }
    // Windows caches frame data, and SWP_FRAMECHANGED makes it apply the new style. The other
    // flags keep position, size and order, so the zeros are ignored.
    if (edit || exStyle != -1)
        SetWindowPos(c->hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    InvalidateRect(c->hwnd, nullptr, TRUE);
    result.set_int32(done ? 1 : 0);
    return kBuiltinDone;
}

int32_t control_query_message(ScriptRunner& runner, Args args, Variant& result) {
    ControlRecord* c = control_argument(runner, args);
    int32_t mode = number_or(args, 3, 0);
    result.set_int32(0);
    if (!c || !c->hwnd || mode < 0 || mode > 2) {
        set_call_error(runner, 1);
        return kBuiltinDone;
    }
    UINT message = UINT(args[1].to_int32());
    WPARAM wParam = WPARAM(number_or(args, 2, 0));
    auto list = [&](std::initializer_list<int32_t> values) {
        const int32_t size = int32_t(values.size());
        result.set_array(ArrayBlock::create(std::span<const int32_t>(&size, 1)));
        int32_t k = 0;
        for (int32_t v : values) result.array()->element(k++).set_int32(v);
    };
    if (mode == 0) {
        int32_t first = 0, second = 0;
        // For messages that fill two integers, such as EM_GETSEL. Both parameters carry addresses,
        // so the script's wParam is not used in this mode.
        SendMessageW(c->hwnd, message, WPARAM(&first), LPARAM(&second));
        list({first, second});
    } else if (mode == 1) {
        constexpr int32_t kCapacity = 4095;
        std::vector<wchar_t> buffer(kCapacity + 1, 0);
        // EM_GETLINE expects the buffer's capacity in its first unit.
        buffer[0] = wchar_t(kCapacity);
        LRESULT n = SendMessageW(c->hwnd, message, wParam, LPARAM(buffer.data()));
        buffer[kCapacity] = 0;
        // The answer counts as the length only if it is in range and a zero stands there. A
        // message that returns 5 for "hello" gives 5; one that returns 1 for success fails the
        // test, as buffer[1] is 'e', and the length is measured instead.
        int32_t length = n > 0 && n <= kCapacity && buffer[size_t(n)] == 0 ? int32_t(n) : int32_t(lstrlenW(buffer.data()));
        result.set_text(win32::from_wide(buffer.data(), length));
    } else {
        RECT r = {};
        SendMessageW(c->hwnd, message, wParam, LPARAM(&r));
        list({r.left, r.top, r.right, r.bottom});
    }
    return kBuiltinDone;
}

int32_t window_cursor_info(ScriptRunner& runner, Args args, Variant& result) {
    GuiState& gui = state_of(runner);
    WindowRecord* w = window_argument(gui, args, 0);
    result.set_int32(0);
    // With no window argument, the window must be active or in the foreground; a window named by
    // the script is read either way.
    if (!w || (!argument_given(args, 0) && GetActiveWindow() != w->hwnd && GetForegroundWindow() != w->hwnd)) {
        set_call_error(runner, 1);
        return kBuiltinDone;
    }
    // Refreshes the mouse fields read below, so this has to come first.
    gui.sample_mouse(*w, -1);
    POINT p = {w->mouseX, w->mouseY};
    HWND under = ChildWindowFromPointEx(w->hwnd, p, CWP_SKIPINVISIBLE);
    // ChildWindowFromPointEx returns the parent itself when the point is over no child, and null
    // outside it; both give id 0.
    ControlRecord* c = under && under != w->hwnd ? gui.control_by_window(under) : nullptr;
    const int32_t size = 5;
    result.set_array(ArrayBlock::create(std::span<const int32_t>(&size, 1)));
    ArrayBlock& list = *result.array();
    list.element(0).set_int32(w->mouseX);
    list.element(1).set_int32(w->mouseY);
    list.element(2).set_int32(w->primaryDown ? 1 : 0);
    list.element(3).set_int32(w->secondaryDown ? 1 : 0);
    list.element(4).set_int32(c ? gui.control_id(*c) : 0);
    return kBuiltinDone;
}

int32_t control_set_cursor(ScriptRunner& runner, Args args, Variant& result) {
    GuiState& gui = state_of(runner);
    ControlRecord* c = control_argument(runner, args);
    result.set_int32(c ? 1 : 0);
    if (!c) return kBuiltinDone;
    WindowRecord& w = *gui.windows[size_t(c->window)];
    c->cursorId = args[1].to_int32();
    w.controlCursorsUsed = true;
    // Imitates a mouse move in the client area, so that the new cursor can appear without waiting
    // for the mouse to move.
    PostMessageW(w.hwnd, WM_SETCURSOR, WPARAM(w.hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return kBuiltinDone;
}

int32_t control_set_tooltip(ScriptRunner& runner, Args args, Variant& result) {
    ControlRecord* c = control_argument(runner, args);
    WString title = argument_given(args, 2) ? args[2].text() : WString();
    // An unknown control returns 0 before set_tooltip is called; omitted arguments become an empty
    // title and zeros.
    result.set_int32(c && set_tooltip(*c, args[1].text(), title, number_or(args, 3, 0), number_or(args, 4, 0)) ? 1 : 0);
    return kBuiltinDone;
}

}  // namespace wisp::gui
