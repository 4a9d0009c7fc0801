// The tray menu: the script's items and submenus, the standard items, opening it and its commands.
#include "builtins/api.h"
#include "builtins/win32/tray/tray_state.h"
#include "platform/platform.h"

namespace wisp::tray {

namespace {
// Keeps the item slots and the real Windows menus in step. An item's id is both its slot index and
// its menu command id, while check marks, states and texts live in the menu and are read back when
// asked for. A mouse message goes through on_mouse, which queues its event and may open the menu;
// a choice made there goes to on_command, which ticks the item and queues the item's event.
// standardShown tells whether the pause and exit entries are in the menu, and position arithmetic
// and lookups depend on it.
constexpr UINT kDisabledBits = MFS_DISABLED | MFS_GRAYED;
constexpr int32_t kStandardCount = 4;

// The option bits switch features off: 0 leaves all four on, and 3 drops the standard items and
// the automatic ticks.
bool standard_items_wanted(TrayState& tray) { return (tray.options().trayMenuOptions & 1) == 0; }
bool auto_tick(TrayState& tray) { return (tray.options().trayMenuOptions & 2) == 0; }
bool double_click_default(TrayState& tray) { return (tray.options().trayMenuOptions & 4) == 0; }
bool radio_groups(TrayState& tray) { return (tray.options().trayMenuOptions & 8) == 0; }

// The Windows structure wants a writable pointer although inserting and setting only read the
// text.
LPWSTR wide(const WString& text) { return reinterpret_cast<LPWSTR>(const_cast<char16_t*>(text.c_str())); }

// Inserts by position, where -1 appends. The id is stored as the command id so that later calls
// can find the item by it.
bool insert(HMENU menu, int32_t position, int32_t id, const WString& text, UINT type, HMENU submenu) {
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_DATA | MIIM_FTYPE | (type & MFT_SEPARATOR ? 0 : MIIM_STRING) | (submenu ? MIIM_SUBMENU : 0);
    info.fType = type;
    info.wID = UINT(id);
    info.dwItemData = ULONG_PTR(id);
    info.dwTypeData = wide(text);
    info.hSubMenu = submenu;
    return InsertMenuItemW(menu, UINT(position), TRUE, &info);
}

UINT read_state(HMENU menu, int32_t id) {
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE;
    return GetMenuItemInfoW(menu, UINT(id), FALSE, &info) ? info.fState : 0;
}

// Replaces the whole state, so callers start from read_state and change just the bits they mean
// to.
void write_state(HMENU menu, int32_t id, UINT state) {
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE;
    info.fState = state;
    SetMenuItemInfoW(menu, UINT(id), FALSE, &info);
}

void set_check(HMENU menu, int32_t id, bool checked) {
    CheckMenuItem(menu, UINT(id), MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

// Gives the lowest free id, so ids of deleted items are used again; 0 means none is left. The slot
// counts as taken only once its kind is set.
int32_t allocate_id(TrayState& tray) {
    for (int32_t id = kFirstUserItem; id <= kLastUserItem; ++id)
        if (tray.items[size_t(id)].kind == ITEM_FREE) return id;
    return 0;
}

void release_id(TrayState& tray, int32_t id) {
    tray.items[size_t(id)] = TrayItem();
    // Steps down over free slots at the top. If the middle of three items was deleted earlier,
    // releasing the last one brings highestItem back to the first.
    while (tray.highestItem >= kFirstUserItem && tray.items[size_t(tray.highestItem)].kind == ITEM_FREE)
        --tray.highestItem;
    if (tray.highestItem < kFirstUserItem) tray.highestItem = 0;
}

void remove_standard_items(TrayState& tray) {
    for (int32_t id : {kSeparatorA, kPauseItem, kSeparatorB, kExitItem}) DeleteMenu(tray.menu, UINT(id), MF_BYCOMMAND);
    tray.standardShown = false;
}

// Appends at the end, so the script's items stay above. The first separator is needed only when
// something precedes it. Calling this while the items are present would duplicate them.
void add_standard_items(TrayState& tray) {
    if (GetMenuItemCount(tray.menu) > 0) insert(tray.menu, -1, kSeparatorA, WString(), MFT_SEPARATOR, nullptr);
    insert(tray.menu, -1, kPauseItem, tray.currentPauseText, MFT_STRING, nullptr);
    insert(tray.menu, -1, kSeparatorB, WString(), MFT_SEPARATOR, nullptr);
    insert(tray.menu, -1, kExitItem, tray.currentExitText, MFT_STRING, nullptr);
    tray.standardShown = true;
}

// Ticks `id` and unticks the radio items adjacent to it (standard items not counted).
void tick_radio_run(TrayState& tray, HMENU menu, int32_t id) {
    int32_t count = GetMenuItemCount(menu);
    if (menu == tray.menu && tray.standardShown) count -= kStandardCount;
    auto is_radio = [&](int32_t position) {
        UINT item = GetMenuItemID(menu, position);
        // GetMenuItemID gives -1 for an entry that opens a submenu; as a signed number it fails
        // the lower bound before the array is indexed, and so ends the run.
        return int32_t(item) >= kFirstUserItem && int32_t(item) <= kLastUserItem && tray.items[item].radio;
    };
    int32_t at = 0;
    while (at < count && GetMenuItemID(menu, at) != UINT(id)) ++at;
    // Grows the range both ways from the chosen item. With a plain item at 0 and radio items at 1
    // to 3, choosing 2 gives the range 1 to 3, in which 2 is ticked and the others cleared.
    int32_t first = at, last = at;
    while (first > 0 && is_radio(first - 1)) --first;
    while (last + 1 < count && is_radio(last + 1)) ++last;
    CheckMenuRadioItem(menu, UINT(first), UINT(last), UINT(at), MF_BYPOSITION);
}

// Copies the function name into the event now, so the event carries the function set at the time
// of the choice.
void queue_item(TrayState& tray, int32_t id) { tray.queue_event(id, tray.items[size_t(id)].function); }

// Links a window message to its script event code and to the bit tested in menuMask.
struct MouseAction {
    UINT message;
    int32_t code;
    int32_t maskBit;
};
constexpr MouseAction kMouseActions[] = {
    {WM_MOUSEMOVE, EV_MOUSE_MOVE, 64},      {WM_LBUTTONDOWN, EV_PRIMARY_DOWN, 1},
    {WM_LBUTTONUP, EV_PRIMARY_UP, 2},       {WM_LBUTTONDBLCLK, EV_PRIMARY_DOUBLE, 4},
    {WM_RBUTTONDOWN, EV_SECONDARY_DOWN, 8}, {WM_RBUTTONUP, EV_SECONDARY_UP, 16},
    {WM_RBUTTONDBLCLK, EV_SECONDARY_DOUBLE, 32},
};

// Returns only after the menu has closed. The standard items are brought in line with the options
// here, so a changed option takes effect at the next opening.
void open_menu(TrayState& tray) {
    bool standard = standard_items_wanted(tray);
    if (!standard) remove_standard_items(tray);
    else if (!tray.standardShown) add_standard_items(tray);
    if (GetMenuItemCount(tray.menu) <= 0) return;
    ScriptRunner& runner = *tray.runner;
    bool wasPaused = runner.paused;
    bool pauseOnMenu = standard && tray.options().trayPauseOnMenu;
    // Also changes the option itself, so pausing stays off for later openings until it is set
    // again.
    if (!standard) tray.options().trayPauseOnMenu = false;
    if (pauseOnMenu) {
        runner.paused = true;
        set_check(tray.menu, kPauseItem, true);
    }
    POINT at = {};
    GetCursorPos(&at);
    // Without the window in the foreground the menu would not close on a click elsewhere. The
    // empty message posted afterwards belongs to the same known Windows requirement.
    SetForegroundWindow(tray.window);
    // TPM_RETURNCMD hands back the chosen id, or 0 when the menu is dismissed, and no WM_COMMAND
    // is sent; that is why on_command is called directly below.
    int32_t chosen = int32_t(TrackPopupMenu(tray.menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0,
                                            tray.window, nullptr));
    PostMessageW(tray.window, WM_NULL, 0, 0);
    // The pause lasts while the menu is open; a choice then acts on the state from before.
    if (pauseOnMenu) {
        runner.paused = wasPaused;
        set_check(tray.menu, kPauseItem, wasPaused);
    }
    // For a running script the flag is false again here, so choosing the pause entry toggles it to
    // true. Had the temporary pause still been set, the choice would have resumed the script, and
    // user items would have been ignored.
    if (chosen) on_command(tray, chosen, true);
    refresh_tooltip(tray);
}
}  // namespace

// Returns the new id, or 0 with the slot still free. A parent of -1 means the top menu; other
// parents must be live submenu items. Empty text makes a separator, unless a submenu is being
// created.
int32_t create_item(TrayState& tray, const WString& text, int32_t parent, int32_t position, bool radio, bool submenu) {
    HMENU into = tray.menu;
    if (parent != -1) {
        if (!tray.valid_user_item(parent) || tray.items[size_t(parent)].kind != ITEM_SUBMENU ||
            !IsMenu(tray.items[size_t(parent)].submenu))
            return 0;
        into = tray.items[size_t(parent)].submenu;
    }
    int32_t id = allocate_id(tray);
    if (!id) return 0;
    if (into == tray.menu && tray.standardShown) {
        int32_t users = GetMenuItemCount(tray.menu) - kStandardCount;
        // Keeps script items above the standard ones. With two script items and four standard
        // entries the count is 6 and users is 2, so position -1 becomes 2; passed on unchanged, it
        // would append below the exit entry.
        if (position < 0 || position > users) position = users;
    }
    HMENU popup = submenu ? CreatePopupMenu() : nullptr;
    if (submenu && !popup) return 0;
    UINT type = submenu ? MFT_STRING : text.empty() ? MFT_SEPARATOR : radio ? MFT_RADIOCHECK : MFT_STRING;
    if (!insert(into, position, id, text, type, popup)) {
        // The popup is not yet attached to a parent, so nothing else would destroy it.
        if (popup) DestroyMenu(popup);
        return 0;
    }
    TrayItem& item = tray.items[size_t(id)];
    item.menu = into;
    item.submenu = popup;
    item.kind = submenu ? ITEM_SUBMENU : ITEM_PLAIN;
    item.radio = radio && !submenu;
    if (id > tray.highestItem) tray.highestItem = id;
    return id;
}

// Deletes a submenu's contents first, recursively, so that their ids are freed too. The loop reads
// highestItem afresh each time because the inner deletions can lower it.
bool delete_item(TrayState& tray, int32_t id) {
    if (!tray.valid_user_item(id)) return false;
    TrayItem& item = tray.items[size_t(id)];
    if (item.kind == ITEM_SUBMENU)
        for (int32_t inner = kFirstUserItem; inner <= tray.highestItem; ++inner)
            if (tray.items[size_t(inner)].kind != ITEM_FREE && tray.items[size_t(inner)].menu == item.submenu)
                delete_item(tray, inner);
    DeleteMenu(item.menu, UINT(id), MF_BYCOMMAND);  // also destroys a submenu's popup
    // Comes after DeleteMenu because releasing the slot wipes the menu handle used there.
    release_id(tray, id);
    return true;
}

// Null means the id has no menu entry now, which callers treat as not found. The standard ids
// count only while those items are in the menu.
HMENU item_menu(TrayState& tray, int32_t id) {
    if (id == kExitItem || id == kPauseItem) return tray.standardShown ? tray.menu : nullptr;
    return tray.valid_user_item(id) ? tray.items[size_t(id)].menu : nullptr;
}

// Adds up 64 for enabled or 128 for disabled, 1 for checked or 4 for unchecked, 256 for
// highlighted and 512 for default. An enabled, checked default item gives 64 + 1 + 512 = 577. An
// existing item gives at least 65, so 0 clearly means not found.
int32_t item_state(TrayState& tray, int32_t id) {
    HMENU menu = item_menu(tray, id);
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE;
    if (!menu || !GetMenuItemInfoW(menu, UINT(id), FALSE, &info)) return 0;
    int32_t state = (info.fState & kDisabledBits) ? 128 : 64;
    if (info.fState & MFS_HILITE) state += 256;
    state += (info.fState & MFS_CHECKED) ? 1 : 4;
    if (info.fState & MFS_DEFAULT) state += 512;
    return state;
}

bool set_item_state(TrayState& tray, int32_t id, int32_t bits) {
    HMENU menu = item_menu(tray, id);
    if (!menu) return false;
    // The default mark is left out of the state written back, since a menu has one default item
    // and it is set separately below.
    UINT state = read_state(menu, id) & ~UINT(MFS_DEFAULT);
    // Aspects without a bit in `bits` keep their state, so 65 enables and checks an item. If both
    // bits of a pair are given the later test wins: disabled over enabled, unchecked over checked.
    if (bits & 0x40) state &= ~kDisabledBits;
    if (bits & 0x80) state |= kDisabledBits;
    if (bits & 1) state |= MFS_CHECKED;
    if (bits & 4) state &= ~UINT(MFS_CHECKED);
    if (bits & 0x100) state |= MFS_HILITE;
    write_state(menu, id, state);
    // Leaving out 0x200 takes the default mark away from this item if it had it, but does not
    // disturb another item's.
    if (bits & 0x200) SetMenuDefaultItem(menu, UINT(id), FALSE);
    else if (GetMenuDefaultItem(menu, FALSE, 0) == UINT(id)) SetMenuDefaultItem(menu, UINT(-1), FALSE);
    return true;
}

// Fails for separators as well as for unknown ids, leaving `text` unchanged. At most 259
// characters are read, as the buffer also holds the terminator.
bool item_text(TrayState& tray, int32_t id, WString& text) {
    HMENU menu = item_menu(tray, id);
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE;
    if (!menu || !GetMenuItemInfoW(menu, UINT(id), FALSE, &info) || (info.fType & MFT_SEPARATOR)) return false;
    wchar_t buffer[260];
    int n = GetMenuStringW(menu, UINT(id), buffer, 260, MF_BYCOMMAND);
    text = WString(reinterpret_cast<const char16_t*>(buffer), n > 0 ? n : 0);
    return true;
}

bool set_item_text(TrayState& tray, int32_t id, const WString& text) {
    if (id == kExitItem || id == kPauseItem) {
        WString& remembered = id == kExitItem ? tray.currentExitText : tray.currentPauseText;
        // Remembered even while the standard items are absent, so add_standard_items uses the new
        // text when it next inserts them.
        remembered = text.empty() ? WString(id == kExitItem ? u"Exit" : u"Pause") : text;
        if (!tray.standardShown || text.empty()) return true;
    } else if (!tray.valid_user_item(id)) {
        return false;
    }
    HMENU menu = item_menu(tray, id);
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE;
    if (!GetMenuItemInfoW(menu, UINT(id), FALSE, &info) || (info.fType & MFT_SEPARATOR)) return false;
    info.fMask = MIIM_STRING;
    info.dwTypeData = wide(text);
    return SetMenuItemInfoW(menu, UINT(id), FALSE, &info);
}

// Messages outside the table are ignored. The event is queued before the menu opens, because
// open_menu does not return until the menu closes.
void on_mouse(TrayState& tray, UINT mouseMessage) {
    for (const MouseAction& action : kMouseActions) {
        if (action.message != mouseMessage) continue;
        if (action.code == EV_PRIMARY_DOUBLE && double_click_default(tray)) {
            // A primary double-click also queues the default item's event, ahead of the mouse
            // event and without ticking the item. The id test leaves out the standard items.
            UINT item = GetMenuDefaultItem(tray.menu, FALSE, 0);
            if (item != UINT(-1) && tray.valid_user_item(int32_t(item))) queue_item(tray, int32_t(item));
        }
        tray.queue_code(action.code);
        if ((tray.menuMask & action.maskBit) && tray.menuEnabled) open_menu(tray);
        return;
    }
}

// True means the id belongs to the tray, even if nothing was done; false lets the window handle
// the command further.
bool on_command(TrayState& tray, int32_t id, bool fromMenu) {
    ScriptRunner& runner = *tray.runner;
    if (id == kExitItem) {
        runner.host->exitReason = EXIT_BY_TRAY_MENU;
        // Just requests the exit, with the reason already in place for whoever acts on the
        // request.
        runner.host->exitRequested = true;
        return true;
    }
    if (id == kPauseItem) {
        runner.paused = !runner.paused;
        set_check(tray.menu, kPauseItem, runner.paused);
        refresh_tooltip(tray);
        platform::sleep_ms(500);
        return true;
    }
    if (!tray.valid_user_item(id)) return false;
    TrayItem& item = tray.items[size_t(id)];
    // Choices are swallowed while the script is paused, and so are accelerator commands and ids of
    // submenus.
    if (runner.paused || !fromMenu || item.kind != ITEM_PLAIN) return true;
    // A radio item clears its neighbours. With radio groups off it toggles like a plain item,
    // provided automatic ticking is on.
    if (radio_groups(tray) && item.radio) tick_radio_run(tray, item.menu, id);
    else if (auto_tick(tray)) set_check(item.menu, id, !(read_state(item.menu, id) & MFS_CHECKED));
    // Queued after the tick, so the script reads the item's new state when it handles the event.
    queue_item(tray, id);
    return true;
}

}  // namespace wisp::tray
