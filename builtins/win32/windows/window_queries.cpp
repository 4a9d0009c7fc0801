// Window queries: existence, activity, handles, titles, texts, classes, geometry, state, the caret and the window list.
#include <windows.h>

#include <cmath>

#include "builtins/win32/windows/window_bindings.h"
#include "builtins/win32/windows/window_search.h"
#include "builtins/win32/windows/window_words.h"
#include "engine/script_runner.h"
#include "platform/win32/win32_raii.h"
#include "values/array_block.h"

namespace wisp {

namespace {

constexpr int32_t kListCapacity = 32766;  // characters kept by the class and text lists
constexpr char16_t kListSeparator = u'\n';

void set_list(Variant& result, std::span<const int32_t> values) {
    const int32_t n = int32_t(values.size());
    // The one-entry size list makes a one-dimensional array of n elements.
    result.set_array(ArrayBlock::create(std::span<const int32_t>(&n, 1)));
    for (int32_t i = 0; i < n; ++i) result.array()->element(i).set_int32(values[size_t(i)]);
}

int32_t window_exists(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    // On a match the result keeps the value the caller put there; only a miss writes to it.
    if (!find_target_window(runner, args)) result.set_int32(0);
    return kBuiltinDone;
}

int32_t window_active_handle(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    set_window_arguments(runner, args);
    // All matches are compared with the foreground window, not just the first, so an active window
    // further down the list still counts. The test is for exactly 1 because a bad descriptor gives
    // a negative code.
    if (window_is_active(runner) == 1) result.set_handle(handle_value(GetForegroundWindow()));
    else result.set_int32(0);
    return kBuiltinDone;
}

int32_t window_handle(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    // A miss sets error 1 and returns an empty string here, unlike the 0 of most handlers in this
    // group.
    HWND w = find_target_window(runner, args, true);
    if (w) result.set_handle(handle_value(w));
    else result.set_text(WString());
    return kBuiltinDone;
}

// The window rectangle on the screen, or the client area's size.
template <bool Client>
int32_t window_geometry(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    HWND w = find_target_window(runner, args, result, true);
    RECT r{};
    // The window can close between the search and this call, so a failed read gives the same error
    // 1 and result 0 as a missing window.
    if (w && !(Client ? GetClientRect(w, &r) : GetWindowRect(w, &r))) {
        set_call_error(runner, 1);
        result.set_int32(0);
        w = nullptr;
    }
    if (!w) return kBuiltinDone;
    if (Client) {
        const int32_t v[] = {r.right - r.left, r.bottom - r.top};
        set_list(result, v);
    } else {
        const int32_t v[] = {r.left, r.top, r.right - r.left, r.bottom - r.top};
        set_list(result, v);
    }
    return kBuiltinDone;
}

int32_t window_process_id(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    HWND w = find_target_window(runner, args);
    DWORD pid = 0;
    if (w) GetWindowThreadProcessId(w, &pid);
    // The id is unsigned 32-bit, so it is stored as a double: as an Int32, an id above 2147483647
    // would turn negative and could be mistaken for the -1 that means no process.
    if (w && pid) result.set_double(double(pid));
    else result.set_int32(-1);
    return kBuiltinDone;
}

int32_t window_state_flags(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    HWND w = find_target_window(runner, args, result, true);
    if (!w) return kBuiltinDone;
    // The lowest bit is set for any window found, so 0 can only mean that there is none. A
    // visible, enabled, active and maximized window gives 1 + 2 + 4 + 8 + 32 = 47.
    int32_t flags = 0x1;
    if (IsWindowVisible(w)) flags |= 0x2;
    if (IsWindowEnabled(w)) flags |= 0x4;
    if (GetForegroundWindow() == w) flags |= 0x8;
    if (IsIconic(w)) flags |= 0x10;
    if (IsZoomed(w)) flags |= 0x20;
    result.set_int32(flags);
    return kBuiltinDone;
}

int32_t window_title(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    HWND w = find_target_window(runner, args);
    // The number 0 means no window, which the script can tell apart from the empty text of an
    // untitled one.
    if (!w) result.set_int32(0);
    else result.set_text(message_text(w));  // a hung window gives ""
    return kBuiltinDone;
}

// The class or text list of a window's descendants, one entry and a separator each.
struct ChildList {
    bool texts = false;
    bool hidden = false;
    WString out;
    void add(const WString& entry) {
        // Empty entries are dropped, so they leave no blank lines, and a full list ignores what
        // follows.
        if (entry.empty() || out.length() >= kListCapacity) return;
        // The entry that reaches the limit is cut and gets no separator. With 32760 characters in
        // the list, a 10-character entry adds its first 6.
        out.append(entry.c_str(), std::min(entry.length(), kListCapacity - out.length()));
        if (out.length() < kListCapacity) out.push_back(kListSeparator);
    }
};

BOOL CALLBACK add_child(HWND child, LPARAM context) {
    ChildList& list = *reinterpret_cast<ChildList*>(context);
    // A class name can be read without the child's help, so hidden and hung children are listed
    // too. A text must be asked for by message, so a hung child is left out, and a hidden one as
    // well unless the option includes it.
    if (!list.texts) list.add(class_of(child, 32767));
    else if (!window_is_hung(child) && (list.hidden || IsWindowVisible(child))) list.add(message_text(child));
    return TRUE;
}

int32_t window_child_classes(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    // A miss sets error 1 but still returns a text, the empty list.
    HWND w = find_target_window(runner, args, true);
    ChildList list;
    if (w) EnumChildWindows(w, add_child, LPARAM(&list));
    result.set_text(list.out);
    return kBuiltinDone;
}

int32_t window_child_texts(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    HWND w = find_target_window(runner, args, result);
    if (!w) return kBuiltinDone;
    ChildList list;
    list.texts = true;
    list.hidden = runner.options.winSearchHiddenText;
    // With a hung window the children aren't asked at all, and the result is an empty text instead
    // of 0.
    if (!window_is_hung(w)) EnumChildWindows(w, add_child, LPARAM(&list));
    result.set_text(list.out);
    return kBuiltinDone;
}

int32_t window_list(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    if (args.empty()) {
        Variant every;
        // Without arguments the search gets a descriptor that matches any window, since an empty
        // title would mean the foreground window or, in mode 4, the last found one.
        every.set_text(WString(u"[") + ascii_text(window_words::any_window) + u":]");
        Variant list[] = {every};
        set_window_arguments(runner, list);
    } else {
        set_window_arguments(runner, args);
    }
    int32_t n = find_window(runner, false);
    if (n < 0) {
        set_call_error(runner, -n);
        result.set_int32(0);
        return kBuiltinDone;
    }
    // This refers to the runner's stored matches, which the next search clears, so no search may
    // run while the array is filled.
    const std::vector<HWND>& matches = window_search(runner).matches;
    // There is one row more than there are matches, with two columns, and row 0 holds the count.
    // Elements are addressed flat as row * 2 + column, so the first match goes to elements 2
    // (title) and 3 (handle).
    const int32_t sizes[] = {int32_t(matches.size()) + 1, 2};
    result.set_array(ArrayBlock::create(sizes));
    ArrayBlock& a = *result.array();
    a.element(0).set_int32(int32_t(matches.size()));
    for (size_t i = 0; i < matches.size(); ++i) {
        a.element(int32_t(i + 1) * 2).set_text(title_of(matches[i], 32767));
        a.element(int32_t(i + 1) * 2 + 1).set_handle(handle_value(matches[i]));
    }
    return kBuiltinDone;
}

// The caret of the foreground window's thread, in the caret coordinate mode.
int32_t caret_position(ScriptRunner& runner, std::span<Variant>, Variant& result) {
    HWND front = GetForegroundWindow();
    GUITHREADINFO info{};
    // GetGUIThreadInfo fails unless the structure's size is filled in.
    info.cbSize = sizeof info;
    POINT p{};
    // A thread without a system caret gives a null hwndCaret, as happens with programs that draw
    // their own. That counts as failure, with error 1.
    if (!front || !GetGUIThreadInfo(GetWindowThreadProcessId(front, nullptr), &info) || !info.hwndCaret) {
        set_call_error(runner, 1);
        result.set_int32(0);
        return kBuiltinDone;
    }
    p.x = info.rcCaret.left;
    p.y = info.rcCaret.top;
    // The caret rectangle is relative to the client area of the control that owns the caret, so it
    // is first brought to screen coordinates, and the modes below subtract their origin from that.
    ClientToScreen(info.hwndCaret, &p);
    // Mode 0 counts from the window's corner, 2 from its client area, and other values keep screen
    // coordinates. A caret at 500, 300 in a window at 400, 250 gives 100, 50 in mode 0.
    if (runner.options.caretCoordMode == 0) {
        RECT r{};
        GetWindowRect(front, &r);
        p.x -= r.left;
        p.y -= r.top;
    } else if (runner.options.caretCoordMode == 2) {
        POINT origin{};
        ClientToScreen(front, &origin);
        p.x -= origin.x;
        p.y -= origin.y;
    }
    const int32_t v[] = {p.x, p.y};
    set_list(result, v);
    return kBuiltinDone;
}

const BuiltinBinding kBindings[] = {
    {BuiltinRole::window_exists, &window_exists},
    {BuiltinRole::window_active_handle, &window_active_handle},
    {BuiltinRole::window_handle, &window_handle},
    {BuiltinRole::window_position, &window_geometry<false>},
    {BuiltinRole::window_client_size, &window_geometry<true>},
    {BuiltinRole::window_process_id, &window_process_id},
    {BuiltinRole::window_state_flags, &window_state_flags},
    {BuiltinRole::window_title, &window_title},
    {BuiltinRole::window_child_classes, &window_child_classes},
    {BuiltinRole::window_child_texts, &window_child_texts},
    {BuiltinRole::window_list, &window_list},
    {BuiltinRole::caret_position, &caret_position},
};

}  // namespace

std::span<const BuiltinBinding> window_query_bindings() { return kBindings; }

}  // namespace wisp
