// Menus: the menu bar, popup menus and their items, context menus of windows and controls;
// their values, states, radio marks and deletion.
#include "gui/gui_state.h"

#include <windowsx.h>

#include "platform/win32/win32_raii.h"

namespace wisp::gui {

namespace {

bool is_menu_kind(Kind k) { return k == Kind::context_menu || k == Kind::menu || k == Kind::menu_item; }

// The popup a parent reference puts new entries into: a context menu's or a menu's own popup.
HMENU popup_of(const ControlRecord* parent) {
    if (!parent || (parent->kind != Kind::context_menu && parent->kind != Kind::menu)) return nullptr;
    return IsMenu(parent->popup) ? parent->popup : nullptr;
}

MENUITEMINFOW item_info(UINT mask) {
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = mask;
    return info;
}

// A negative position becomes the item count, one past the last entry, so the insertion appends.
UINT position_of(HMENU menu, int32_t position) {
    return position < 0 ? UINT(GetMenuItemCount(menu)) : UINT(position);
}

void redraw_bar(const WindowRecord& w) {
    if (w.menuBar) DrawMenuBar(w.hwnd);
}

}  // namespace

// Creates a context menu, a menu or an item. n[0] is the parent's id (negative for none), n[1] the
// position, and n[2] equal to 1 asks for a radio item. The control id doubles as the menu command
// id, which is how the functions below find the entry again.
bool create_menu_entry(GuiState& gui, WindowRecord& w, ControlRecord& c, int32_t id, const WString& text, const int32_t* n) {
    ControlRecord* parent = n[0] < 0 ? nullptr : gui.control(n[0]);
    if (c.kind == Kind::context_menu) {
        HMENU popup = nullptr;
        if (!parent) {
            // A window holds one context menu at a time; a second is refused until
            // delete_menu_entry clears the field.
            if (w.contextMenu) return false;
            popup = w.contextMenu = CreatePopupMenu();
        } else {
            bool refused = parent->kind == Kind::text_area || parent->kind == Kind::text_field || is_menu_kind(parent->kind);
            if (refused || parent->contextPopup) return false;
            popup = parent->contextPopup = CreatePopupMenu();
        }
        c.popup = popup;
        w.currentMenu = popup;
        return popup != nullptr;
    }
    HMENU target = nullptr;
    if (n[0] >= 0) {
        target = popup_of(parent);
        if (!target) return false;
    } else if (c.kind == Kind::menu) {
        // The bar is made with the first menu that has no parent, and delete_menu_entry removes it
        // once it is empty.
        if (!w.menuBar) {
            w.menuBar = CreateMenu();
            SetMenu(w.hwnd, w.menuBar);
        }
        target = w.menuBar;
    } else {
        if (!w.currentMenu || !w.menuBar) return false;
        target = w.menuBar;
    }
    MENUITEMINFOW info = item_info(MIIM_ID | MIIM_FTYPE | MIIM_STRING);
    info.wID = UINT(id);
    info.dwTypeData = const_cast<wchar_t*>(win32::wide(text));
    if (c.kind == Kind::menu) {
        c.popup = CreatePopupMenu();
        info.fMask |= MIIM_SUBMENU;
        info.hSubMenu = c.popup;
    } else {
        // Empty text makes a separator, and the string bit is dropped from the mask so that no
        // text is set.
        if (text.empty()) info.fType = MFT_SEPARATOR, info.fMask &= ~UINT(MIIM_STRING);
        if (n[2] == 1) info.fType |= MFT_RADIOCHECK;
    }
    // A popup that was never inserted belongs to no menu, so nothing else would destroy it; it has
    // to go here.
    if (!InsertMenuItemW(target, position_of(target, n[1]), TRUE, &info)) {
        if (c.popup) DestroyMenu(c.popup);
        c.popup = nullptr;
        return false;
    }
    c.menu = target;
    if (c.kind == Kind::menu) w.currentMenu = c.popup;
    redraw_bar(w);
    return true;
}

// Gives the entry's text when detail is set, otherwise its state as a sum of bits. An enabled,
// ticked default item gives 64 + 1 + 512 = 577.
void read_menu_entry(const ControlRecord& c, int32_t id, bool detail, Variant& out) {
    if (c.kind == Kind::context_menu) {
        out.set_int32(0);
        return;
    }
    if (detail) {
        // Text longer than 259 characters is cut to fit the buffer.
        wchar_t buffer[260] = {};
        GetMenuStringW(c.menu, UINT(id), buffer, 260, MF_BYCOMMAND);
        out.set_text(win32::from_wide(buffer));
        return;
    }
    // For an entry with a popup the high byte of this result is the popup's item count; the flags
    // tested below all lie in the low byte.
    UINT state = GetMenuState(c.menu, UINT(id), MF_BYCOMMAND);
    int32_t value = state & (MF_DISABLED | MF_GRAYED) ? 128 : 64;
    if (state & MF_HILITE) value |= 256;
    value |= state & MF_CHECKED ? 1 : 4;
    // With flags of 0 Windows passes over disabled items, so a disabled default item doesn't get
    // the 512.
    if (GetMenuDefaultItem(c.menu, FALSE, 0) == UINT(id)) value |= 512;
    out.set_int32(value);
}

// Returns 0 for a separator or an entry that can't be found. The type is read first because
// setting a string would otherwise be tried on separators too.
int32_t set_menu_text(GuiState& gui, const ControlRecord& c, int32_t id, const WString& text) {
    MENUITEMINFOW info = item_info(MIIM_FTYPE);
    if (!GetMenuItemInfoW(c.menu, UINT(id), FALSE, &info) || (info.fType & MFT_SEPARATOR)) return 0;
    info = item_info(MIIM_STRING);
    info.dwTypeData = const_cast<wchar_t*>(win32::wide(text));
    BOOL ok = SetMenuItemInfoW(c.menu, UINT(id), FALSE, &info);
    redraw_bar(*gui.windows[size_t(c.window)]);
    return ok ? 1 : 0;
}

// MIIM_STATE replaces the whole state, so whatever the caller doesn't mention has to be carried
// over from the old one. A tick stays unless ST_UNTICK is given, and ST_TICK wins over ST_UNTICK;
// the highlight is not carried over and goes without ST_FOCUS.
int32_t set_menu_state(GuiState& gui, const ControlRecord& c, int32_t id, int32_t bits) {
    if (c.kind == Kind::context_menu) return 0;
    UINT before = GetMenuState(c.menu, UINT(id), MF_BYCOMMAND);
    bool ticked = (bits & ST_TICK) || ((before & MF_CHECKED) && !(bits & ST_UNTICK));
    MENUITEMINFOW info = item_info(MIIM_STATE);
    info.fState = (bits & ST_DISABLE ? MFS_DISABLED : 0) | (ticked ? MFS_CHECKED : 0) | (bits & ST_FOCUS ? MFS_HILITE : 0);
    // A disabled entry stays disabled unless the call names ST_ENABLE or ST_DISABLE.
    if (!(bits & (ST_ENABLE | ST_DISABLE)) && (before & (MF_DISABLED | MF_GRAYED))) info.fState |= MFS_DISABLED;
    SetMenuItemInfoW(c.menu, UINT(id), FALSE, &info);
    if (bits & ST_DEFAULT) SetMenuDefaultItem(c.menu, UINT(id), FALSE);
    else if (GetMenuDefaultItem(c.menu, FALSE, 0) == UINT(id)) SetMenuDefaultItem(c.menu, UINT(-1), FALSE);
    redraw_bar(*gui.windows[size_t(c.window)]);
    return bits & ST_HIDE ? 0 : 1;
}

// Ticks a radio item and unticks the rest of its group, which is the unbroken run of radio items
// around it. With a plain item at position 0 and radio items at 1 to 3, marking the one at 2
// checks it and clears 1 and 3.
void mark_radio_item(const ControlRecord& c, int32_t id) {
    MENUITEMINFOW info = item_info(MIIM_FTYPE);
    if (c.kind != Kind::menu_item || !GetMenuItemInfoW(c.menu, UINT(id), FALSE, &info) || !(info.fType & MFT_RADIOCHECK))
        return;
    int32_t count = GetMenuItemCount(c.menu), at = -1;
    for (int32_t k = 0; k < count; ++k)
        if (GetMenuItemID(c.menu, k) == UINT(id)) at = k;
    auto radio = [&](int32_t k) {
        MENUITEMINFOW probe = item_info(MIIM_FTYPE);
        // The bounds test comes first, so the searches below stop at either end of the menu as
        // well as at a non-radio item or separator.
        return k >= 0 && k < count && GetMenuItemInfoW(c.menu, UINT(k), TRUE, &probe) && (probe.fType & MFT_RADIOCHECK);
    };
    int32_t first = at, last = at;
    while (radio(first - 1)) --first;
    while (radio(last + 1)) ++last;
    CheckMenuRadioItem(c.menu, UINT(first), UINT(last), UINT(at), MF_BYPOSITION);
}

// Removes an entry and the entries inside its popup. Destroying a menu also destroys its submenus,
// so nested records are deleted first, while their menu handles are still valid.
void delete_menu_entry(GuiState& gui, ControlRecord& c, int32_t id) {
    WindowRecord& w = *gui.windows[size_t(c.window)];
    HMENU own = c.kind == Kind::menu_item ? nullptr : c.popup;
    if (own) {  // the entries that live in this popup go first
        for (int32_t other = int32_t(gui.controls.size()) - 1; other >= kFirstControlId; --other) {
            ControlRecord* entry = gui.controls[size_t(other)].get();
            if (entry && other != id && is_menu_kind(entry->kind) && entry->menu == own) gui.delete_control(other);
        }
    }
    if (c.kind == Kind::context_menu) {
        // References to the popup are cleared before it is destroyed; otherwise show_context_menu
        // could use a dead handle and create_menu_entry would refuse a replacement.
        for (auto& other : gui.controls)
            if (other && other->contextPopup == own) other->contextPopup = nullptr;
        if (w.contextMenu == own) w.contextMenu = nullptr;
        if (w.currentMenu == own) w.currentMenu = nullptr;
        DestroyMenu(own);
        return;
    }
    if (w.currentMenu == own && own) w.currentMenu = nullptr;
    DeleteMenu(c.menu, UINT(id), MF_BYCOMMAND);  // destroys a menu's popup too
    if (w.menuBar && GetMenuItemCount(w.menuBar) == 0) {
        // The bar is detached before it is destroyed, so the window never holds a dead menu
        // handle.
        SetMenu(w.hwnd, nullptr);
        DestroyMenu(w.menuBar);
        w.menuBar = nullptr;
        w.currentMenu = nullptr;
    }
    redraw_bar(w);
}

// Returns true once a menu has been shown, whether or not an item was chosen. Tree and list views
// get false even when they have a context popup.
bool show_context_menu(GuiState& gui, WindowRecord& w, HWND target, LPARAM where) {
    HMENU popup = nullptr;
    if (target == w.hwnd) {
        popup = w.contextMenu;
    } else if (ControlRecord* c = gui.control_by_window(target)) {
        if (c->kind != Kind::tree_view && c->kind != Kind::list_view) popup = c->contextPopup;
    }
    if (!popup) return false;
    // The coordinates are read as signed, since screens left of or above the primary one have
    // negative positions.
    POINT p = {GET_X_LPARAM(where), GET_Y_LPARAM(where)};
    // WM_CONTEXTMENU carries -1 when the keyboard opened the menu; the mouse position is used
    // then.
    if (where == -1) GetCursorPos(&p);
    // Without TPM_RETURNCMD the choice reaches w.hwnd as a WM_COMMAND message carrying the entry's
    // id.
    TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, p.x, p.y, 0, w.hwnd, nullptr);
    return true;
}

}  // namespace wisp::gui
