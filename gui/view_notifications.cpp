// Notifications beyond clicks and selections: custom colours of tree and list items, item
// context menus, the date picker's drop-down, Space on check-box trees, Ctrl+Tab on tab strips;
// and the drawing of buttons that have colours.
#include "gui/gui_state.h"

namespace wisp::gui {

namespace {

// Marker value for backColour. Its top byte is not zero, unlike that of a plain 0x00bbggrr colour,
// so it cannot be mistaken for one.
constexpr int32_t kAlternateRows = int32_t(0xFE000000);

// The high bit means held down; the low bit is the toggle state and is masked out. GetKeyState
// follows the messages already taken from the queue, not the keyboard at this instant.
bool key_down(int key) { return GetKeyState(key) & 0x8000; }

// The item colours of one custom-drawn item: list items always, tree items unless selected or
// focused; a list view with the alternate-rows colour paints item backgrounds on odd rows only.
LRESULT colour_item(GuiState& gui, const ControlRecord& view, NMCUSTOMDRAW& draw, COLORREF& text, COLORREF& back) {
    // A disabled view keeps the system's own greyed look.
    if (!IsWindowEnabled(view.hwnd)) return CDRF_DODEFAULT;
    bool list = view.kind == Kind::list_view;
    if (!list && (draw.uItemState & (CDIS_SELECTED | CDIS_FOCUS))) return CDRF_DODEFAULT;
    // The item's lParam holds its control identifier. The container test below rejects an
    // identifier that belongs to something outside this view.
    const ControlRecord* item = gui.control(int32_t(draw.lItemlParam));
    if (!item || item->container != view.hwnd) return CDRF_DODEFAULT;
    if (item->textColour != -1) text = COLORREF(item->textColour);
    // For a list view dwItemSpec is the row index counted from 0, so rows 1, 3 and 5 get their
    // colour and rows 0, 2 and 4 keep the default background.
    bool row = !list || view.backColour != kAlternateRows || (draw.dwItemSpec & 1);
    if (item->backColour != -1 && row) back = COLORREF(item->backColour);
    // Tells the control that the drawing attributes were changed, which covers the colours written
    // through the references.
    return CDRF_NEWFONT;
}

LRESULT custom_draw(GuiState& gui, const ControlRecord& view, LPARAM lParam) {
    auto& draw = *reinterpret_cast<NMCUSTOMDRAW*>(lParam);
    // The control sends per-item notifications only if this stage asks for them; without this
    // answer colour_item would not be reached.
    if (draw.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (draw.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
    if (view.kind == Kind::list_view) {
        // Both larger structures begin with NMCUSTOMDRAW, so the view's kind decides which one
        // lParam really points to. other_notification lets just these two kinds through.
        auto& list = *reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
        return colour_item(gui, view, draw, list.clrText, list.clrTextBk);
    }
    auto& tree = *reinterpret_cast<NMTVCUSTOMDRAW*>(lParam);
    return colour_item(gui, view, draw, tree.clrText, tree.clrTextBk);
}

// The item of a tree or list view under the mouse (its control identifier), 0 when none.
int32_t item_under_mouse(const ControlRecord& view) {
    POINT p = {};
    GetCursorPos(&p);
    ScreenToClient(view.hwnd, &p);
    if (view.kind == Kind::tree_view) {
        TVHITTESTINFO hit = {};
        hit.pt = p;
        TVITEMW item = {};
        item.mask = TVIF_PARAM;
        item.hItem = HTREEITEM(SendMessageW(view.hwnd, TVM_HITTEST, 0, LPARAM(&hit)));
        // A tree hit test gives a null handle when it misses, and the TVM_GETITEMW call is then
        // skipped.
        return item.hItem && SendMessageW(view.hwnd, TVM_GETITEMW, 0, LPARAM(&item)) ? int32_t(item.lParam) : 0;
    }
    LVHITTESTINFO hit = {};
    hit.pt = p;
    LVITEMW item = {};
    item.mask = LVIF_PARAM;
    item.iItem = int32_t(SendMessageW(view.hwnd, LVM_HITTEST, 0, LPARAM(&hit)));
    // A list hit test gives -1 on a miss, while row 0 is a valid hit, hence the comparison with 0
    // rather than a test for non-zero.
    return item.iItem >= 0 && SendMessageW(view.hwnd, LVM_GETITEMW, 0, LPARAM(&item)) ? int32_t(item.lParam) : 0;
}

void show_item_menu(GuiState& gui, WindowRecord& w, const ControlRecord& view) {
    // Mode 0 refreshes the stored mouse position without raising mouse events.
    gui.sample_mouse(w, 0);
    const ControlRecord* item = gui.control(item_under_mouse(view));
    // The item's own menu goes first, provided the item belongs to this view; otherwise the view's
    // menu serves, also for a click on empty space.
    HMENU popup = item && item->container == view.hwnd && item->contextPopup ? item->contextPopup : view.contextPopup;
    if (!popup) return;
    POINT p = {};
    GetCursorPos(&p);
    // No TPM_RETURNCMD is given, so the choice arrives as WM_COMMAND at the window and goes
    // through on_command like other menu commands.
    TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, p.x, p.y, 0, w.hwnd, nullptr);
}

// The identifier of a tree view's selected item, 0 when none.
int32_t selected_tree_item(HWND tree) {
    TVITEMW item = {};
    item.mask = TVIF_PARAM;
    item.hItem = HTREEITEM(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    return item.hItem && SendMessageW(tree, TVM_GETITEMW, 0, LPARAM(&item)) ? int32_t(item.lParam) : 0;
}

}  // namespace

// Reached from the default case of on_notify. True means that `answer` is the result of the
// message; false sends the notification on to DefWindowProcW.
bool other_notification(GuiState& gui, WindowRecord& w, ControlRecord& c, int32_t id, LPARAM lParam, LRESULT& answer) {
    const NMHDR& header = *reinterpret_cast<const NMHDR*>(lParam);
    answer = 0;
    switch (header.code) {
    case NM_CUSTOMDRAW:
        if (c.kind != Kind::tree_view && c.kind != Kind::list_view) return false;
        answer = custom_draw(gui, c, lParam);
        return true;
    case NM_RCLICK:
        if (c.kind != Kind::tree_view && c.kind != Kind::list_view) return false;
        show_item_menu(gui, w, c);
        return true;
    case DTN_DROPDOWN:
        // While this is set, on_notify just marks date changes in pickerChanged. Browsing through
        // three dates in the open calendar therefore gives one event, queued when it closes.
        w.pickerDropped = true;
        return true;
    case DTN_CLOSEUP:
        if (w.pickerChanged) gui.queue_control_event(id, 0);
        w.pickerDropped = w.pickerChanged = false;
        return true;
    case TVN_KEYDOWN:
        // Space toggles the check box without changing the selection, so no selection notification
        // would report it; the event is queued for the selected item here.
        if (reinterpret_cast<const NMTVKEYDOWN*>(lParam)->wVKey == VK_SPACE &&
            (GetWindowLongW(c.hwnd, GWL_STYLE) & TVS_CHECKBOXES))
            if (int32_t item = selected_tree_item(c.hwnd)) gui.queue_control_event(item, 0);
        return true;
    case TCN_SELCHANGING: {
        // Other ways of changing the tab, such as a mouse click, get the default handling and are
        // reported later by TCN_SELCHANGE.
        if (!key_down(VK_CONTROL) || !key_down(VK_TAB)) return false;
        int32_t count = int32_t(SendMessageW(c.hwnd, TCM_GETITEMCOUNT, 0, 0));
        int32_t page = int32_t(SendMessageW(c.hwnd, TCM_GETCURSEL, 0, 0));
        // An empty strip has nothing to select, and the modulo below needs a count of at least 1.
        if (count < 1) return true;
        // Going back is done by adding count - 1, which keeps the sum from turning negative. With
        // 4 pages, Shift on page 0 gives (0 + 3) % 4 = 3, and moving forward from page 3 gives 4 %
        // 4 = 0.
        page = (page + (key_down(VK_SHIFT) ? count - 1 : 1)) % count;
        // TCM_SETCURSEL sends no change notification, so the page is shown and the event queued by
        // hand.
        SendMessageW(c.hwnd, TCM_SETCURSEL, WPARAM(page), 0);
        show_tab_page(gui, w, page);
        gui.queue_control_event(id, page);
        return true;
    }
    default:
        return false;
    }
}

// Paints in layers: background, edge, caption, then focus frame. False for anything but a button
// leaves WM_DRAWITEM to the default procedure.
bool draw_button(GuiState& gui, const DRAWITEMSTRUCT& d) {
    const ControlRecord* c = gui.control_by_window(d.hwndItem);
    if (!c || c->kind != Kind::button) return false;
    RECT r = d.rcItem;
    HDC dc = d.hDC;
    bool pressed = d.itemState & ODS_SELECTED, focused = d.itemState & ODS_FOCUS;
    FillRect(dc, &r, c->brush ? c->brush : GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    // Disabled wins over the button's own colour, and -1 stands for no colour set.
    COLORREF colour = (d.itemState & ODS_DISABLED) ? GetSysColor(COLOR_GRAYTEXT)
                      : c->textColour != -1         ? COLORREF(c->textColour)
                                                    : GetSysColor(COLOR_BTNTEXT);
    SetTextColor(dc, colour);
    SetBkMode(dc, TRANSPARENT);
    // The previous font is kept and selected again after the text, because the device context
    // belongs to the caller.
    HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageW(c->hwnd, WM_GETFONT, 0, 0)));
    WString text = window_text(c->hwnd);
    RECT inside = r;
    // The caption moves one pixel right and down while pressed; `r` stays as it was for the focus
    // frame.
    if (pressed) OffsetRect(&inside, 1, 1);
    DrawTextW(dc, reinterpret_cast<const wchar_t*>(text.c_str()), text.length(), &inside, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, old);
    if (focused) {
        InflateRect(&r, -3, -3);
        DrawFocusRect(dc, &r);
        WindowRecord& w = *gui.windows[size_t(c->window)];
        SendMessageW(w.hwnd, DM_SETDEFID, WPARAM(GetDlgCtrlID(c->hwnd)), 0);
    }
    return true;
}

}  // namespace wisp::gui
