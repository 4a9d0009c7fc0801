// List-view and tree-view commands, through item records and texts in the control's process.
#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <vector>

#include "builtins/win32/controls/control_bindings.h"
#include "builtins/win32/controls/control_search.h"
#include "builtins/win32/windows/window_search.h"
#include "builtins/win32/windows/window_words.h"
#include "engine/script_runner.h"
#include "platform/win32/win32_raii.h"

namespace wisp {

namespace {

// Reads and changes list views and tree views, including those of other processes. Their messages
// take pointers the system does not translate, so RemoteItem places the record and its text buffer
// in the control's process and copies the answer back. control_view finds the control and hands
// the command word to list_view or tree_view. Tree items are named by paths: resolve_path walks
// one down from the root, and item_path builds one by climbing up. The separator and its doubling
// must stay the same in both.
constexpr char16_t kSeparator = u'|';
constexpr int32_t kTextLimit = 1024;  // characters of an item text
constexpr const char16_t* kShellViewClass = u"SHELLDLL_DefView";
// Indexed by a command's distance from list_view_view_icons, so the four view enumerators must
// stay consecutive and in the order of this array.
constexpr WPARAM kShellViewCommands[] = {28713, 28716, 28714, 28715};

template <class Record>
struct RemoteItem {
    // The record and its text buffer, one allocation in the control's process.
    RemoteBuffer buffer;
    // The record comes first and the text follows it. The text area takes 1024 * 2 * 2 = 4096
    // bytes, twice what read_text fetches.
    explicit RemoteItem(HWND c) : buffer(c, sizeof(Record) + kTextLimit * 2 * sizeof(wchar_t)) {}
    // This address is valid only in the control's process: it may go into a record but must not be
    // dereferenced here.
    wchar_t* remote_text() const { return reinterpret_cast<wchar_t*>(static_cast<char*>(buffer.address()) + sizeof(Record)); }
    WString read_text() const {
        // One character more than is read, so the text stays terminated even when the control
        // fills all 1024.
        std::vector<wchar_t> text(kTextLimit + 1, 0);
        if (!buffer.read(text.data(), kTextLimit * sizeof(wchar_t), sizeof(Record))) return WString();
        return win32::from_wide(text.data(), int32_t(wcsnlen(text.data(), kTextLimit)));
    }
};

// ---- list views ----

WISP_WORD_ENUM(ListCommand, WISP_LIST_VIEW_COMMANDS)

WString list_item_text(HWND c, int32_t item, int32_t subitem) {
    RemoteItem<LVITEMW> remote(c);
    // An empty string is returned on failure too, so callers cannot tell it from an item without
    // text.
    if (!remote.buffer) return WString();
    LVITEMW it{};
    // Only the fields the message reads are set; the item index travels in wParam, not in the
    // record.
    it.iSubItem = subitem;
    it.pszText = remote.remote_text();
    it.cchTextMax = kTextLimit;
    if (!remote.buffer.write(&it, sizeof it)) return WString();
    SendMessageW(c, LVM_GETITEMTEXTW, WPARAM(item), remote.buffer.param());
    return remote.read_text();
}

// Item -1 addresses every item at once, which the select-all and select-none commands use. Each
// call allocates and frees its own remote record.
bool set_selected(HWND c, int32_t item, bool selected) {
    RemoteItem<LVITEMW> remote(c);
    LVITEMW it{};
    // The mask limits the change to the selection bit, so focus and the other states stay as they
    // are.
    it.stateMask = LVIS_SELECTED;
    it.state = selected ? LVIS_SELECTED : 0;
    return remote.buffer.write(&it, sizeof it) && SendMessageW(c, LVM_SETITEMSTATE, WPARAM(item), remote.buffer.param());
}

// Passes no pointer and so needs no remote record.
bool is_selected(HWND c, int32_t item) { return SendMessageW(c, LVM_GETITEMSTATE, WPARAM(item), LVIS_SELECTED) != 0; }

void set_range(HWND c, int32_t first, int32_t last, bool selected) {
    // A last index of 0 means a single item: 3 and 0 changes item 3 only. The range includes both
    // ends, and any other last index below the first changes nothing.
    if (last == 0) last = first;
    for (int32_t i = first; i <= last; ++i) set_selected(c, i, selected);
}

struct ViewOutcome {
    // Commands that only act leave this value alone and answer 1, while a failed one ends as 0 in
    // control_view.
    Variant value = Variant::from_int32(1);
    bool failed = false;
};

ViewOutcome list_view(HWND c, ListCommand cmd, const Variant& a1, const Variant& a2) {
    ViewOutcome o;
    // Taken once for the whole command, so the loops below do not notice items added meanwhile.
    const int32_t count = int32_t(SendMessageW(c, LVM_GETITEMCOUNT, 0, 0));
    switch (cmd) {
        case ListCommand::list_view_count: o.value.set_int32(count); break;
        case ListCommand::list_view_column_count:
            // Columns belong to the header control, so the list view is asked for its header and
            // that is asked for the count.
            o.value.set_int32(int32_t(SendMessageW(HWND(SendMessageW(c, LVM_GETHEADER, 0, 0)), HDM_GETITEMCOUNT, 0, 0)));
            break;
        case ListCommand::list_view_item_text: o.value.set_text(list_item_text(c, a1.to_int32(), a2.to_int32())); break;
        case ListCommand::list_view_selected_count:
            o.value.set_int32(int32_t(SendMessageW(c, LVM_GETSELECTEDCOUNT, 0, 0)));
            break;
        case ListCommand::list_view_query_selected: o.value.set_int32(is_selected(c, a1.to_int32()) ? 1 : 0); break;
        case ListCommand::list_view_select_all: set_selected(c, -1, true); break;
        case ListCommand::list_view_select_none: set_selected(c, -1, false); break;
        case ListCommand::list_view_select_range: set_range(c, a1.to_int32(), a2.to_int32(), true); break;
        case ListCommand::list_view_deselect_range: set_range(c, a1.to_int32(), a2.to_int32(), false); break;
        case ListCommand::list_view_invert_selection:
            for (int32_t i = 0; i < count; ++i) set_selected(c, i, !is_selected(c, i));
            break;
        // With a true argument the indices are joined, so items 0, 3 and 5 give "0|3|5" and no
        // selection gives an empty string. Otherwise only the first selected index is returned, or
        // -1.
        case ListCommand::list_view_selection: {
            WString out;
            for (int32_t i = 0; i < count; ++i) {
                if (!is_selected(c, i)) continue;
                if (!a1.to_bool()) {
                    out = int64_text(i);
                    break;
                }
                if (!out.empty()) out.push_back(kSeparator);
                out.append(int64_text(i));
            }
            if (out.empty() && !a1.to_bool()) out = int64_text(-1);
            o.value.set_text(out);
            break;
        }
        case ListCommand::list_view_find_item: {
            const WString want = a1.text();
            // Stays -1 when no text matches, which counts as a result and not as a failure.
            o.value.set_int32(-1);
            for (int32_t i = 0; i < count; ++i) {
                WString t = list_item_text(c, i, a2.to_int32());
                // Compares whole texts without regard to case in the user's locale. The lengths
                // are passed, so neither side relies on a terminator. Each item costs a remote
                // round trip, so long lists are slow.
                if (CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, win32::wide(t), t.length(), win32::wide(want),
                                   want.length()) == CSTR_EQUAL) {
                    o.value.set_int32(i);
                    break;
                }
            }
            break;
        }
        case ListCommand::list_view_view_icons:
        case ListCommand::list_view_view_details:
        case ListCommand::list_view_view_small_icons:
        case ListCommand::list_view_view_list: {
            HWND parent = GetParent(c);
            // The view commands are handled by the shell's folder view around the list, so any
            // other parent makes the command fail.
            if (class_of(parent) != WString(kShellViewClass)) {
                o.failed = true;
                break;
            }
            const size_t which = size_t(cmd) - size_t(ListCommand::list_view_view_icons);
            SendMessageW(parent, WM_COMMAND, kShellViewCommands[which], 0);
            break;
        }
        case ListCommand::unknown: o.failed = true; break;
    }
    return o;
}

// ---- tree views ----

WISP_WORD_ENUM(TreeCommand, WISP_TREE_VIEW_COMMANDS)

HTREEITEM next_item(HWND c, HTREEITEM item, UINT relation) {
    return HTREEITEM(SendMessageW(c, TVM_GETNEXTITEM, relation, LPARAM(item)));
}

WString tree_item_text(HWND c, HTREEITEM item) {
    // If the allocation fails, the pointer set below is meaningless, but the write then fails and
    // the record is never sent.
    RemoteItem<TVITEMW> remote(c);
    TVITEMW it{};
    it.mask = TVIF_TEXT | TVIF_HANDLE;
    it.hItem = item;
    it.pszText = remote.remote_text();
    it.cchTextMax = kTextLimit;
    if (!remote.buffer.write(&it, sizeof it) || !SendMessageW(c, TVM_GETITEMW, 0, remote.buffer.param())) return WString();
    return remote.read_text();
}

// The parts of an item path: bars separate them, two bars stand for one.
std::vector<WString> path_parts(const WString& path) {
    // Starts with one part, so a path without bars gives exactly one.
    std::vector<WString> parts(1);
    for (int32_t i = 0; i < path.length(); ++i) {
        // Taking both bars at once keeps the second from starting a part: "a||b|c" becomes "a|b"
        // and "c".
        if (path[i] != kSeparator) parts.back().push_back(path[i]);
        else if (i + 1 < path.length() && path[i + 1] == kSeparator) parts.back().push_back(path[i++]);
        else parts.emplace_back();
    }
    return parts;
}

// The item a path names; null when it does not resolve. An empty path: the root level (TVI_ROOT).
HTREEITEM resolve_path(HWND c, const WString& path) {
    // TVI_ROOT is a marker and not a real item, so callers must treat it apart before sending it
    // on.
    if (path.empty()) return TVI_ROOT;
    HTREEITEM item = nullptr;
    bool first = true;
    for (const WString& part : path_parts(path)) {
        // Each part searches one level: the first among the root items, later ones among the
        // children of the item found before.
        item = first ? next_item(c, nullptr, TVGN_ROOT) : next_item(c, item, TVGN_CHILD);
        first = false;
        // "#2" takes two steps from the first sibling and lands on the third item. "##x" means the
        // text "#x", and a lone "#" is ordinary text.
        if (part.length() >= 2 && part[0] == u'#' && part[1] != u'#') {
            for (int32_t n = descriptor_number(WString(part.c_str() + 1, part.length() - 1)); item && n > 0; --n)
                item = next_item(c, item, TVGN_NEXT);
        } else {
            // The first sibling with the wanted text wins, so later ones with equal text can only
            // be reached by index. Each comparison reads a text from the other process.
            const WString want = part.length() >= 2 && part[0] == u'#' ? WString(part.c_str() + 1, part.length() - 1) : part;
            while (item && tree_item_text(c, item) != want) item = next_item(c, item, TVGN_NEXT);
        }
        // Either search runs off the end of the level with a null item, and the path is given up
        // there.
        if (!item) return nullptr;
    }
    return item;
}

// The path of an item: texts (bars doubled) or #indices, joined by bars.
WString item_path(HWND c, HTREEITEM item, bool indices) {
    std::vector<WString> parts;
    // Climbs from the item to its root, so the parts are gathered in reverse and joined from the
    // back below.
    for (HTREEITEM at = item; at; at = next_item(c, at, TVGN_PARENT)) {
        if (indices) {
            int32_t n = 0;
            // The index is the number of siblings before the item, so the fourth child gives "#3",
            // as resolve_path counts.
            for (HTREEITEM s = next_item(c, at, TVGN_PREVIOUS); s; s = next_item(c, s, TVGN_PREVIOUS)) ++n;
            parts.push_back(u"#" + int64_text(n));
        } else {
            WString t, raw = tree_item_text(c, at);
            for (char16_t ch : raw) {
                t.push_back(ch);
                // Doubling the bar lets path_parts read it as text: "A|B" is written as "A||B".
                if (ch == kSeparator) t.push_back(ch);
            }
            parts.push_back(t);
        }
    }
    WString out;
    for (auto p = parts.rbegin(); p != parts.rend(); ++p) {
        if (!out.empty()) out.push_back(kSeparator);
        out.append(*p);
    }
    return out;
}

int32_t state_image(HWND c, HTREEITEM item) {
    // The state image number sits in bits 12 to 15, so 0x2000 gives 2. In a tree view with check
    // boxes, 1 is unchecked, 2 is checked and 0 means no box.
    return int32_t((SendMessageW(c, TVM_GETITEMSTATE, WPARAM(item), TVIS_STATEIMAGEMASK) & TVIS_STATEIMAGEMASK) >> 12);
}

// The centre of the item's state icon, probed with hit tests along the item's middle line.
bool state_icon_centre(HWND c, HTREEITEM item, POINT& centre) {
    // One allocation serves both structures in turn, each written at offset 0, so the rectangle
    // must be read back before the hit tests overwrite it.
    RemoteBuffer remote(c, sizeof(TVHITTESTINFO) + sizeof(RECT));
    RECT r{};
    std::memcpy(&r, &item, sizeof item);  // the item goes in, its rectangle comes back
    // TRUE asks for the rectangle of the label alone, so r.left is where the text begins and the
    // state icon lies to its left.
    if (!remote.write(&r, sizeof r) || !SendMessageW(c, TVM_GETITEMRECT, TRUE, remote.param()) || !remote.read(&r, sizeof r))
        return false;
    const int32_t y = (r.top + r.bottom) / 2;
    int32_t first = -1, last = -1;
    // The tree view has no message for the icon's rectangle, so each pixel left of the label is
    // tested. If x from 20 to 35 hits the icon, the centre is 27. Each step is a write, a send and
    // a read across processes.
    for (int32_t x = 0; x < r.left; ++x) {
        TVHITTESTINFO hit{};
        hit.pt = {x, y};
        if (!remote.write(&hit, sizeof hit)) return false;
        SendMessageW(c, TVM_HITTEST, 0, remote.param());
        remote.read(&hit, sizeof hit);
        if (hit.flags & TVHT_ONITEMSTATEICON) {
            if (first < 0) first = x;
            last = x;
        }
    }
    // Without a hit there is nothing to click, and centre stays untouched.
    if (first < 0) return false;
    centre = {(first + last) / 2, y};
    return true;
}

ViewOutcome tree_view(ScriptRunner& runner, HWND c, TreeCommand cmd, const Variant& pathArg, const Variant& arg) {
    ViewOutcome o;
    if (cmd == TreeCommand::unknown) {
        o.failed = true;
        return o;
    }
    if (cmd == TreeCommand::tree_item_count) {
        o.value.set_int32(int32_t(SendMessageW(c, TVM_GETCOUNT, 0, 0)));
        return o;
    }
    // Handled before the path is resolved, since it takes none; the selected item's path is
    // returned as texts or as indices.
    if (cmd == TreeCommand::tree_view_selection) {
        HTREEITEM selected = next_item(c, nullptr, TVGN_CARET);
        o.value.set_text(selected ? item_path(c, selected, arg.to_bool()) : WString());
        return o;
    }
    HTREEITEM item = resolve_path(c, pathArg.text());
    // Comes before the failure check, because a path that does not resolve is an answer of 0 here.
    // An empty path names the root level and gives 1.
    if (cmd == TreeCommand::tree_view_item_exists) {
        o.value.set_int32(item ? 1 : 0);
        return o;
    }
    if (cmd == TreeCommand::tree_view_count && item) {
        int32_t n = 0;
        // Counts direct children only. For the root level the first item must be asked for with
        // TVGN_ROOT, as the marker has no place in that query.
        for (HTREEITEM at = item == TVI_ROOT ? next_item(c, nullptr, TVGN_ROOT) : next_item(c, item, TVGN_CHILD); at;
             at = next_item(c, at, TVGN_NEXT))
            ++n;
        o.value.set_int32(n);
        return o;
    }
    // The commands below send the item's handle to the control, so from here on it must be a real
    // item.
    if (!item || item == TVI_ROOT) {
        o.failed = true;
        return o;
    }
    switch (cmd) {
        case TreeCommand::tree_view_check_on:
        case TreeCommand::tree_view_check_off: {
            const int32_t state = state_image(c, item);
            POINT p{};
            // These are the state image numbers state_image returns, 2 for checked and 1 for
            // unchecked.
            const int32_t wanted = cmd == TreeCommand::tree_view_check_on ? 2 : 1;
            if (state == 0 || state == wanted || !state_icon_centre(c, item, p)) o.failed = true;
            else click_control(runner, c, WString(), 1, p.x, p.y);
            break;
        }
        case TreeCommand::tree_view_collapse: SendMessageW(c, TVM_EXPAND, TVE_COLLAPSE, LPARAM(item)); break;
        case TreeCommand::tree_view_expand: SendMessageW(c, TVM_EXPAND, TVE_EXPAND, LPARAM(item)); break;
        case TreeCommand::tree_view_item_text: o.value.set_text(tree_item_text(c, item)); break;
        // Turns image 2 into 1 and image 1 into 0; an item without a box gives -1.
        case TreeCommand::tree_view_query_checked: o.value.set_int32(state_image(c, item) - 1); break;
        case TreeCommand::tree_view_select_range:
            // Scrolls the item towards the top first, then makes it the selected one.
            SendMessageW(c, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, LPARAM(item));
            SendMessageW(c, TVM_SELECTITEM, TVGN_CARET, LPARAM(item));
            break;
        default: o.failed = true; break;
    }
    return o;
}

// Serves both bindings, with the template argument choosing the command set. Arguments 5 and 6 are
// optional; the word at index 3 is read unconditionally, so at least four arguments are needed.
template <bool Tree>
int32_t control_view(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    result.set_int32(0);
    HWND c = find_target_control(runner, args, true);
    if (!c) return kBuiltinDone;
    // Stands in for missing arguments; a1 and a2 may refer to it, so it must outlive the command
    // call.
    const Variant none;
    const Variant& a1 = args.size() > 4 ? args[4] : none;
    const Variant& a2 = args.size() > 5 ? args[5] : none;
    const WString word = args[3].text();
    ViewOutcome o = Tree ? tree_view(runner, c, TreeCommand_of(word), a1, a2) : list_view(c, ListCommand_of(word), a1, a2);
    if (o.failed) set_call_error(runner, 1);
    else result = o.value;
    return kBuiltinDone;
}

// control_view_bindings returns a view of this array, which therefore has to keep static storage.
const BuiltinBinding kBindings[] = {
    {BuiltinRole::control_list_view, &control_view<false>},
    {BuiltinRole::control_tree_view, &control_view<true>},
};

}  // namespace

std::span<const BuiltinBinding> control_view_bindings() { return kBindings; }

}  // namespace wisp
