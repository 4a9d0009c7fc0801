// Reading a control's value, setting its data and its state bits.
#include "gui/gui_state.h"

#include <commctrl.h>

#include "platform/win32/win32_raii.h"

namespace wisp::gui {

namespace {

// The selected item's text is fetched in three steps: index, length, text. With no selection the
// window text is returned instead, which for a combo box with an edit field is what the user
// typed.
WString list_text(HWND hwnd, Kind kind) {
    bool combo = kind == Kind::combo_box;
    LRESULT index = SendMessageW(hwnd, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
    if (index < 0) return window_text(hwnd);
    LRESULT n = SendMessageW(hwnd, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, WPARAM(index), 0);
    if (n < 0) return WString();
    WString text;
    // The reported length leaves out the terminating null, so the buffer has one character more;
    // the second resize cuts it back to what was copied.
    text.resize(int32_t(n) + 1);
    n = SendMessageW(hwnd, combo ? CB_GETLBTEXT : LB_GETTEXT, WPARAM(index), LPARAM(text.mutable_data()));
    text.resize(n > 0 ? int32_t(n) : 0);
    return text;
}

// Gives 1 for ticked, 2 for indeterminate and 4 for anything else, so a clear box reads 4 and not
// 0.
int32_t tick_state(HWND hwnd) {
    LRESULT check = SendMessageW(hwnd, BM_GETCHECK, 0, 0);
    return check == BST_CHECKED ? 1 : check == BST_INDETERMINATE ? 2 : 4;
}

// Searching from -1 starts at the first row. The result is the row's lParam, where add_list_item
// put the control id; 0 means no selection or a failed read.
int32_t first_selected_item(HWND view) {
    int32_t index = int32_t(SendMessageW(view, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
    if (index < 0) return 0;
    LVITEMW item = {};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    return SendMessageW(view, LVM_GETITEMW, 0, LPARAM(&item)) ? int32_t(item.lParam) : 0;
}

// Sets the column texts of a list-view row (-1: the column titles) from the pieces of `data`.
int32_t set_columns(HWND view, int32_t row, const WString& data, char16_t separator) {
    // k counts every piece, empty ones too, so positions hold: "a||c" sets columns 0 and 2 and
    // leaves column 1 as it was. An empty last piece is still written: "a|" sets column 0 and
    // clears column 1.
    int32_t k = 0, start = 0;
    for (int32_t i = 0; i <= data.length(); ++i) {
        if (i < data.length() && data[i] != separator) continue;
        WString piece = data.substr(start, i - start);
        start = i + 1;
        bool last = i == data.length();
        if (!piece.empty() || last) {
            BOOL ok;
            if (row < 0) {
                LVCOLUMNW column = {};
                column.mask = LVCF_TEXT;
                column.pszText = const_cast<wchar_t*>(win32::wide(piece));
                ok = BOOL(SendMessageW(view, LVM_SETCOLUMNW, WPARAM(k), LPARAM(&column)));
            } else {
                LVITEMW sub = {};
                sub.iSubItem = k;
                sub.pszText = const_cast<wchar_t*>(win32::wide(piece));
                ok = BOOL(SendMessageW(view, LVM_SETITEMTEXTW, WPARAM(row), LPARAM(&sub)));
            }
            // The first failure stops the pass, and columns already written keep their new text.
            // An empty last piece may fail, so a trailing separator after the last column does no
            // harm.
            if (!ok && !(last && piece.empty())) return 0;
        }
        ++k;
    }
    return 1;
}

// The buffer holds at most 4095 characters and the null. The handle is tested before the message
// is sent, so "no item" gives an empty text.
WString tree_item_text(HWND view, HTREEITEM handle) {
    wchar_t buffer[4096] = {};
    TVITEMW item = {};
    item.mask = TVIF_TEXT;
    item.hItem = handle;
    item.pszText = buffer;
    item.cchTextMax = 4096;
    if (!handle || !SendMessageW(view, TVM_GETITEMW, 0, LPARAM(&item))) return WString();
    return win32::from_wide(buffer);
}

bool tree_checks(HWND view) { return GetWindowLongW(view, GWL_STYLE) & TVS_CHECKBOXES; }

bool is_list(Kind k) { return k == Kind::combo_box || k == Kind::list_box; }

}  // namespace

// Finds a page by the control id that add_tab_page stored in the tab's lParam; -1 when no tab
// carries it.
int32_t tab_index_of(HWND strip, int32_t id) {
    int32_t count = int32_t(SendMessageW(strip, TCM_GETITEMCOUNT, 0, 0));
    for (int32_t page = 0; page < count; ++page) {
        TCITEMW probe = {};
        probe.mask = TCIF_PARAM;
        if (SendMessageW(strip, TCM_GETITEMW, WPARAM(page), LPARAM(&probe)) && probe.lParam == id) return page;
    }
    return -1;
}

// `detail` picks the second reading of a kind: a tab strip gives the page's control id instead of
// its index, a tree view or tree item its text instead of a number, a checkbox or radio button its
// label instead of its tick.
void read_control(GuiState& gui, ControlRecord& c, bool detail, Variant& out) {
    char16_t separator = gui.runner ? gui.runner->options.guiSeparator : u'|';
    int32_t id = gui.control_id(c);
    switch (c.kind) {
    case Kind::combo_box:
    case Kind::list_box:
        out.set_text(list_text(c.hwnd, c.kind));
        return;
    case Kind::progress_bar:
        out.set_int32(int32_t(SendMessageW(c.hwnd, PBM_GETPOS, 0, 0)));
        return;
    case Kind::slider:
        out.set_int32(int32_t(SendMessageW(c.hwnd, TBM_GETPOS, 0, 0)));
        return;
    case Kind::tab_strip: {
        int32_t page = int32_t(SendMessageW(c.hwnd, TCM_GETCURSEL, 0, 0));
        if (!detail) {
            out.set_int32(page);
            return;
        }
        TCITEMW item = {};
        item.mask = TCIF_PARAM;
        out.set_int32(SendMessageW(c.hwnd, TCM_GETITEMW, WPARAM(page), LPARAM(&item)) ? int32_t(item.lParam) : 0);
        return;
    }
    case Kind::list_view:
        out.set_int32(first_selected_item(c.hwnd));
        return;
    case Kind::tree_view: {
        HTREEITEM selected = HTREEITEM(SendMessageW(c.hwnd, TVM_GETNEXTITEM, TVGN_CARET, 0));
        if (detail) {
            out.set_text(tree_item_text(c.hwnd, selected));
            return;
        }
        TVITEMW item = {};
        item.mask = TVIF_PARAM;
        item.hItem = selected;
        // The selected item's control id, as add_tree_item stored it. The null test comes first,
        // so an empty selection gives 0 without asking the view.
        out.set_int32(selected && SendMessageW(c.hwnd, TVM_GETITEMW, 0, LPARAM(&item)) ? int32_t(item.lParam) : 0);
        return;
    }
    case Kind::tree_item: {
        if (detail) {
            out.set_text(tree_item_text(c.container, c.treeItem));
            return;
        }
        UINT state = UINT(SendMessageW(c.container, TVM_GETITEMSTATE, WPARAM(c.treeItem), 0xFFFF));
        // The state image index sits in bits 12 to 15: 0x2000 gives 2, the ticked image. The tick
        // part is 1 or 4, and 0 in a view without checkboxes; the flags below are added to it, so
        // ticked, selected and bold reads 1 + 256 + 512 = 769.
        int32_t value = tree_checks(c.container) ? ((state & TVIS_STATEIMAGEMASK) >> 12 == 2 ? 1 : 4) : 0;
        if (state & TVIS_SELECTED) value |= 256;
        if (state & TVIS_EXPANDED) value |= 1024;
        if (state & TVIS_BOLD) value |= 512;
        out.set_int32(value);
        return;
    }
    case Kind::list_item: {
        bool checks = SendMessageW(c.container, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_CHECKBOXES;
        // The tick is reported just for a view with checkboxes and without `detail`; in the other
        // cases the row's column texts are returned, joined by the separator.
        if (checks && !detail) {
            int32_t index = list_item_index(c, id);
            UINT state = UINT(SendMessageW(c.container, LVM_GETITEMSTATE, WPARAM(index), LVIS_STATEIMAGEMASK));
            out.set_int32((state >> 12) == 2 ? 1 : 4);
            return;
        }
        out.set_text(list_item_text(c, id, separator));
        return;
    }
    case Kind::event_only:
        // No window stands behind this kind, so its value lives in the record. Strings and numbers
        // come back as they are, anything else as a double.
        if (c.data.is_string()) out.set_text(c.data.text());
        else if (c.data.is_number()) out = c.data;
        else out.set_double(c.data.to_double());
        return;
    case Kind::checkbox:
    case Kind::radio_button:
        if (detail) out.set_text(window_text(c.hwnd));
        else out.set_int32(tick_state(c.hwnd));
        return;
    case Kind::month_calendar: {
        // Zeroed first, so a calendar that gives no single selection reads as 0000/00/00. Month
        // and day are padded to two digits, which keeps the texts in date order when sorted.
        SYSTEMTIME t = {};
        SendMessageW(c.hwnd, MCM_GETCURSEL, 0, LPARAM(&t));
        char buffer[16];
        wsprintfA(buffer, "%04u/%02u/%02u", t.wYear, t.wMonth, t.wDay);
        out.set_text(from_ascii(buffer));
        return;
    }
    case Kind::context_menu:
    case Kind::menu:
    case Kind::menu_item:
        read_menu_entry(c, id, detail, out);
        return;
    case Kind::tab_page:
        out.set_int32(0);
        return;
    default:
        out.set_text(window_text(c.hwnd));
        return;
    }
}

// Returns 1 when the data was taken, 0 when it was refused or a message failed, and -1 for kinds
// that take no data. `extra` is accepted by list and edit kinds; for the others a non-empty one is
// refused before anything changes.
int32_t set_control_data(GuiState& gui, ControlRecord& c, const WString& data, const WString& extra) {
    char16_t separator = gui.runner ? gui.runner->options.guiSeparator : u'|';
    bool takesExtra = is_list(c.kind) || c.kind == Kind::text_area || c.kind == Kind::text_field;
    if (!extra.empty() && !takesExtra) return 0;
    WindowRecord& w = *gui.windows[size_t(c.window)];
    switch (c.kind) {
    case Kind::combo_box:
    case Kind::list_box: {
        bool combo = c.kind == Kind::combo_box;
        UINT findExact = combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT, select = combo ? CB_SETCURSEL : LB_SETCURSEL;
        auto exact = [&](const WString& text) {
            for (LRESULT at = -1;;) {  // the exact search ignores case: confirm the letters
                LRESULT found = SendMessageW(c.hwnd, findExact, WPARAM(at), LPARAM(win32::wide(text)));
                // The search starts after `at` and wraps round, so an index not above `at` means
                // all matches were seen. With "Abc" at 0 and "abc" at 1, looking for "abc" rejects
                // 0 and returns 1; with "Abc" alone the second search finds 0 again and ends with
                // -1.
                if (found < 0 || found <= at) return LRESULT(-1);
                WString item;
                LRESULT n = SendMessageW(c.hwnd, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, WPARAM(found), 0);
                item.resize(int32_t(n) + 1);
                n = SendMessageW(c.hwnd, combo ? CB_GETLBTEXT : LB_GETTEXT, WPARAM(found), LPARAM(item.mutable_data()));
                item.resize(n > 0 ? int32_t(n) : 0);
                if (item == text) return found;
                at = found;
            }
        };
        // An item equal to the whole of `data` is selected and the call ends here, before the list
        // is cleared or extended.
        if (!data.empty()) {
            if (LRESULT found = exact(data); found >= 0) {
                SendMessageW(c.hwnd, select, WPARAM(found), 0);
                return 0;
            }
        }
        WString rest = data;
        // Empty data or a leading separator clears the list first: "|a|b" replaces the items with
        // a and b, "a|b" appends them, and "" leaves the list empty.
        if (data.empty() || data[0] == separator) {
            SendMessageW(c.hwnd, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
            rest = data.empty() ? data : data.substr(1);
        }
        if (!rest.empty()) {
            // One trailing separator is dropped, since pieces_of would turn it into an extra empty
            // item: "a|b|" adds two items, not three.
            if (rest[rest.length() - 1] == separator) rest.resize(rest.length() - 1);
            add_list_items(c.hwnd, c.kind, rest, separator);
        }
        // Done after the adding, so `extra` can select an item that this same call put in.
        if (!extra.empty())
            if (LRESULT found = exact(extra); found >= 0) SendMessageW(c.hwnd, select, WPARAM(found), 0);
        return 1;
    }
    case Kind::text_area:
    case Kind::text_field:
        // For edit kinds the wording of `extra` does not matter: when it is not empty, `data`
        // replaces the selection, or goes in at the caret, and the user can undo it.
        if (!extra.empty()) {
            SendMessageW(c.hwnd, EM_REPLACESEL, TRUE, LPARAM(win32::wide(data)));
        } else {
            SetWindowTextW(c.hwnd, win32::wide(data));
            SendMessageW(c.hwnd, EM_SETSEL, WPARAM(data.length()), LPARAM(data.length()));
            // Cleared after the text is set, because setting it can make the edit control notify
            // its parent. A pending edit of another control is kept.
            if (w.pendingEdit == gui.control_id(c)) w.pendingEdit = 0;
        }
        return 1;
    case Kind::progress_bar:
        SendMessageW(c.hwnd, PBM_SETPOS, WPARAM(Variant::from_text(data).to_int32()), 0);
        return 1;
    case Kind::slider:
        SendMessageW(c.hwnd, TBM_SETPOS, TRUE, LPARAM(Variant::from_text(data).to_int32()));
        return 1;
    case Kind::tab_page: {
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t*>(win32::wide(data));
        int32_t page = tab_index_of(w.tabStrip, gui.control_id(c));
        return page >= 0 && SendMessageW(w.tabStrip, TCM_SETITEMW, WPARAM(page), LPARAM(&item)) ? 1 : 0;
    }
    case Kind::menu:
    case Kind::menu_item:
        return set_menu_text(gui, c, gui.control_id(c), data);
    case Kind::tree_item: {
        TVITEMW item = {};
        item.mask = TVIF_TEXT;
        item.hItem = c.treeItem;
        item.pszText = const_cast<wchar_t*>(win32::wide(data));
        return SendMessageW(c.container, TVM_SETITEMW, 0, LPARAM(&item)) ? 1 : 0;
    }
    case Kind::list_view:
        return set_columns(c.hwnd, -1, data, separator);
    case Kind::list_item: {
        int32_t row = list_item_index(c, gui.control_id(c));
        return row < 0 ? 0 : set_columns(c.container, row, data, separator);
    }
    case Kind::event_only:
        c.data.set_text(data);
        return 1;
    case Kind::picture:
    case Kind::icon:
    case Kind::spin_buttons:
        return -1;
    default:
        SetWindowTextW(c.hwnd, win32::wide(data));
        InvalidateRect(c.hwnd, nullptr, TRUE);
        return 1;
    }
}

// Focus and stacking order come first, then the part that depends on the kind, then enabling,
// showing and drop state. Menu entries, tab pages, list items and tree items return inside the
// switch and never reach that last part.
int32_t set_control_state(GuiState& gui, ControlRecord& c, int32_t bits) {
    if (bits < 0) bits = 0;
    WindowRecord& w = *gui.windows[size_t(c.window)];
    int32_t result = 1;
    if ((bits & ST_FOCUS) && c.hwnd) SetFocus(c.hwnd);
    if ((bits & ST_ON_TOP) && c.hwnd) SetWindowPos(c.hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    switch (c.kind) {
    case Kind::context_menu:
    case Kind::menu:
    case Kind::menu_item:
        return set_menu_state(gui, c, gui.control_id(c), bits);
    case Kind::tab_page:
        // Selecting a tab by message sends no change notification to the window, so the page's
        // controls are switched here by hand.
        if (int32_t page = tab_index_of(w.tabStrip, gui.control_id(c)); (bits & ST_SHOW) && page >= 0) {
            SendMessageW(w.tabStrip, TCM_SETCURSEL, WPARAM(page), 0);
            show_tab_page(gui, w, page);
        }
        return 1;
    case Kind::list_item: {
        int32_t row = list_item_index(c, gui.control_id(c));
        if (row < 0) return 0;
        bool checks = SendMessageW(c.container, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_CHECKBOXES;
        LVITEMW item = {};
        if (checks && (bits & (ST_TICK | ST_UNTICK))) {
            item.stateMask = LVIS_STATEIMAGEMASK;
            item.state = INDEXTOSTATEIMAGEMASK(bits == ST_TICK ? 2 : 1);
            result = int32_t(SendMessageW(c.container, LVM_SETITEMSTATE, WPARAM(row), LPARAM(&item)));
        }
        // ST_FOCUS wins over ST_UNSELECT when both are given. The result is then that of this
        // message, replacing the one from the tick above.
        if (bits & (ST_FOCUS | ST_UNSELECT)) {
            item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
            item.state = bits & ST_FOCUS ? LVIS_SELECTED | LVIS_FOCUSED : 0;
            result = int32_t(SendMessageW(c.container, LVM_SETITEMSTATE, WPARAM(row), LPARAM(&item)));
        }
        return result;
    }
    case Kind::tree_item: {
        TVITEMW item = {};
        item.mask = TVIF_STATE;
        item.hItem = c.treeItem;
        // Bold is in the mask on each call, so a call without ST_DEFAULT takes it away. The tick
        // bits join the mask just for views with checkboxes; elsewhere the image index set below
        // is ignored.
        item.stateMask = TVIS_BOLD | (tree_checks(c.container) ? TVIS_STATEIMAGEMASK : 0);
        item.state = (bits & ST_DEFAULT ? TVIS_BOLD : 0) | INDEXTOSTATEIMAGEMASK(bits & ST_TICK ? 2 : 1);
        result = int32_t(SendMessageW(c.container, TVM_SETITEMW, 0, LPARAM(&item)));
        if (bits & ST_EXPAND) SendMessageW(c.container, TVM_EXPAND, TVE_EXPAND, LPARAM(c.treeItem));
        if (bits & ST_FOCUS) SendMessageW(c.container, TVM_SELECTITEM, TVGN_CARET, LPARAM(c.treeItem));
        return result;
    }
    case Kind::animation:
        set_animation_state(c, bits);
        break;
    case Kind::button:
        if (bits & ST_DEFAULT) SendMessageW(w.hwnd, DM_SETDEFID, WPARAM(gui.control_id(c)), 0);
        break;
    case Kind::checkbox:
        if (bits & (ST_TICK | ST_INDETERMINATE | ST_UNTICK))
            SendMessageW(c.hwnd, BM_SETCHECK, bits & ST_TICK ? BST_CHECKED : bits & ST_INDETERMINATE ? BST_INDETERMINATE : BST_UNCHECKED, 0);
        break;
    case Kind::radio_button:
        // BM_SETCHECK does not clear the other buttons of a group as a click does, so the group is
        // found by id and each member is set.
        if (bits & ST_TICK) {
            // The group: consecutive radio buttons from the one with WS_GROUP to the next one.
            int32_t id = gui.control_id(c), first = id, last = id;
            auto radio = [&](int32_t k) {
                ControlRecord* r = gui.control(k);
                return r && r->kind == Kind::radio_button && r->window == c.window ? r : nullptr;
            };
            while (!(GetWindowLongW(gui.control(first)->hwnd, GWL_STYLE) & WS_GROUP) && radio(first - 1)) --first;
            while (radio(last + 1) && !(GetWindowLongW(radio(last + 1)->hwnd, GWL_STYLE) & WS_GROUP)) ++last;
            // With ids 10 to 13, where 10 and 13 have WS_GROUP, ticking 12 walks back to 10 and
            // stops before 13, so 10 and 11 are cleared and 12 is ticked.
            for (int32_t k = first; k <= last; ++k)
                SendMessageW(radio(k)->hwnd, BM_SETCHECK, k == id ? BST_CHECKED : BST_UNCHECKED, 0);
        } else if (bits & ST_UNTICK) {
            SendMessageW(c.hwnd, BM_SETCHECK, BST_UNCHECKED, 0);
        }
        break;
    default:
        break;
    }
    constexpr int32_t kVisibleBits = ST_ACCEPT_DROP | ST_SHOW | ST_HIDE | ST_ENABLE | ST_DISABLE | ST_REFUSE_DROP;
    if (!(bits & kVisibleBits)) return result;
    if (bits & (ST_ENABLE | ST_DISABLE)) {
        if (c.hwnd) EnableWindow(c.hwnd, (bits & ST_DISABLE) ? FALSE : TRUE);
        // The new bit replaces its opposite, so the record never holds both; disable wins when
        // both are asked for. The record is updated even for a control without a window.
        c.state = (c.state & ~(ST_ENABLE | ST_DISABLE)) | (bits & ST_DISABLE ? ST_DISABLE : ST_ENABLE);
    }
    if (bits & (ST_SHOW | ST_HIDE)) c.state = (c.state & ~(ST_SHOW | ST_HIDE)) | (bits & ST_HIDE ? ST_HIDE : ST_SHOW);
    if (bits & ST_ACCEPT_DROP) {
        c.state |= ST_ACCEPT_DROP;
        DragAcceptFiles(w.hwnd, TRUE);  // the shell drops on the window; drop_files finds the control
    }
    // Comes after the accept step, so refusing wins when both bits are set. The window goes on
    // accepting drops, since other controls in it may want them.
    if (bits & ST_REFUSE_DROP) c.state &= ~ST_ACCEPT_DROP;
    // A control on a tab page that is not selected keeps its new state in the record, but is not
    // shown now: it would appear over the selected page.
    if (!c.hwnd || (c.tabPage != kNoPage && c.tabPage != w.selectedTabPage)) return result;
    if (bits & ST_HIDE) ShowWindow(c.hwnd, SW_HIDE);
    else if (bits & ST_SHOW) ShowWindow(c.hwnd, SW_SHOWNA);
    InvalidateRect(c.hwnd, nullptr, TRUE);
    return result;
}

}  // namespace wisp::gui
