// Basic control functions: click, focus, text, geometry, visibility, enabling, the status bar.
#include <windows.h>
#include <commctrl.h>

#include "builtins/win32/controls/control_bindings.h"
#include "builtins/win32/controls/control_search.h"
#include "builtins/win32/keys/key_sender.h"
#include "builtins/win32/mouse/mouse_words.h"
#include "builtins/win32/windows/window_search.h"
#include "engine/script_runner.h"
#include "frontend/keywords.h"
#include "platform/win32/win32_raii.h"
#include "values/array_block.h"

namespace wisp {

namespace {

// The enumerators match the role names in the button word list, because the macro below pastes
// each role after Button::.
enum class Button { button_left, button_right, button_middle, button_primary, button_secondary, unknown };

Button button_of(const WString& word) {
    // An omitted button means the left one.
    if (word.empty()) return Button::button_left;
#define WISP_BUTTON_FIND(role, spelling) \
    if (same_word(word, spelling)) return Button::role;
    // Expands to one comparison per word, each returning its role; a word that matches none
    // reaches the return below.
    WISP_MOUSE_BUTTON_WORDS(WISP_BUTTON_FIND)
#undef WISP_BUTTON_FIND
    return Button::unknown;
}

struct ButtonMessages {
    UINT down, doubleClick, up;
    WPARAM flag;
};

bool button_messages(Button b, ButtonMessages& m) {
    const bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
    // This step gives left or right, so the next test can't convert the same button a second time.
    if (b == Button::button_primary) b = swapped ? Button::button_right : Button::button_left;
    if (b == Button::button_secondary) b = swapped ? Button::button_left : Button::button_right;
    switch (b) {
        case Button::button_left: m = {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONUP, MK_LBUTTON}; return true;
        case Button::button_right: m = {WM_RBUTTONDOWN, WM_RBUTTONDBLCLK, WM_RBUTTONUP, MK_RBUTTON}; return true;
        case Button::button_middle: m = {WM_MBUTTONDOWN, WM_MBUTTONDBLCLK, WM_MBUTTONUP, MK_MBUTTON}; return true;
        // `m` is left untouched, and click_control gives up before it posts anything.
        default: return false;
    }
}

bool is_default(const Variant& v) {
    const KeywordValue* k = v.keyword();
    return k && k->keyword == KW_DEFAULT;
}

// A missing argument and the Default keyword both give the fallback, so scripts can skip an
// argument in the middle of the list.
int32_t int_arg(std::span<Variant> args, size_t i, int32_t fallback) {
    return args.size() > i && !is_default(args[i]) ? args[i].to_int32() : fallback;
}

// Builds a one-dimensional array whose single size is the number of values.
void set_list(Variant& result, std::initializer_list<int32_t> values) {
    const int32_t n = int32_t(values.size());
    result.set_array(ArrayBlock::create(std::span<const int32_t>(&n, 1)));
    int32_t i = 0;
    for (int32_t v : values) result.array()->element(i++).set_int32(v);
}

// The top-level window holding a control: parents followed while the child style is set.
HWND top_level_of(HWND control) {
    // The style test matters because GetParent gives a popup's owner: without it the walk would go
    // on from a dialog to the window that owns it.
    HWND w = control;
    while ((GetWindowLongW(w, GWL_STYLE) & WS_CHILD) && GetParent(w)) w = GetParent(w);
    return w;
}

// The control's window rectangle in the client coordinates of its top-level window.
RECT control_rect(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    // The RECT is passed as two points, its top-left and bottom-right corners, and HWND_DESKTOP
    // stands for screen coordinates.
    MapWindowPoints(HWND_DESKTOP, top_level_of(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

int32_t control_click(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    HWND c = find_target_control(runner, args);
    const WString button = args.size() > 3 ? args[3].text() : WString();
    // The result is written just on failure; otherwise it keeps the value it came in with. Without
    // arguments the click is a single one, and -1 for x or y stands for the centre.
    if (!c || !click_control(runner, c, button, int_arg(args, 4, 1), int_arg(args, 5, -1), int_arg(args, 6, -1)))
        result.set_int32(0);
    return kBuiltinDone;
}

// Enabling, disabling, showing and hiding: an action on the control, result 1.
template <void (*Act)(HWND)>
int32_t control_act(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    // The action is a template argument, so each of the four bindings gets a plain function of the
    // type the table needs.
    HWND c = find_target_control(runner, args);
    if (c) Act(c);
    else result.set_int32(0);
    return kBuiltinDone;
}
void enable(HWND c) { EnableWindow(c, TRUE); }
void disable(HWND c) { EnableWindow(c, FALSE); }
// Shows the control without activating it, so the user's current window stays active.
void show(HWND c) { ShowWindow(c, SW_SHOWNOACTIVATE); }
void hide(HWND c) { ShowWindow(c, SW_HIDE); }

int32_t control_focus(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    HWND c = find_target_control(runner, args);
    HWND previous = nullptr;
    // A hung window is left alone, since sharing input with a thread that doesn't respond could
    // block this one too.
    if (c && !window_is_hung(c)) {
        const DWORD self = GetCurrentThreadId(), target = GetWindowThreadProcessId(c, nullptr);
        // SetFocus works just for windows of the calling thread's input queue, so the two queues
        // are joined for the call. A control of this same thread needs no joining.
        const bool attached = self != target && AttachThreadInput(self, target, TRUE);
        previous = SetFocus(c);
        // Undone at once, and just if it was done, because joined threads share focus and key
        // state.
        if (attached) AttachThreadInput(self, target, FALSE);
    }
    // SetFocus returns the window that had the focus before; null gives 0, as does a missing or
    // hung control.
    result.set_int32(previous ? 1 : 0);
    return kBuiltinDone;
}

int32_t control_focused_name(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    HWND w = find_target_window(runner, args);
    HWND focus = w ? focused_control(w) : nullptr;
    WString name = focus ? class_and_number(w, focus) : WString();
    // Covers a window that wasn't found, one without a focused control and a control that gave no
    // name; the result is then "".
    if (name.empty()) set_call_error(runner, 1);
    result.set_text(name);
    return kBuiltinDone;
}

int32_t control_handle(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    if (HWND c = find_target_control(runner, args, true)) result.set_handle(handle_value(c));
    else result.set_text(WString());
    return kBuiltinDone;
}

int32_t control_position(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    HWND c = find_target_control(runner, args, true);
    if (!c) {
        result.set_int32(0);
        return kBuiltinDone;
    }
    RECT r = control_rect(c);
    // Position first, then size: a rectangle with corners (10, 20) and (110, 45) gives 10, 20,
    // 100, 25.
    set_list(result, {r.left, r.top, r.right - r.left, r.bottom - r.top});
    return kBuiltinDone;
}

int32_t control_move(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    HWND c = find_target_control(runner, args);
    if (!c) {
        result.set_int32(0);
        return kBuiltinDone;
    }
    RECT r = control_rect(c);
    // Arguments left out keep the current position, just as the size below does, so a script can
    // change one value alone. The coordinates are the ones control_position gives.
    POINT p{int_arg(args, 3, r.left), int_arg(args, 4, r.top)};
    // From the top-level window's client area to the parent's, where MoveWindow places children.
    if (HWND parent = GetParent(c); parent && parent != top_level_of(c)) MapWindowPoints(top_level_of(c), parent, &p, 1);
    MoveWindow(c, p.x, p.y, int_arg(args, 5, r.right - r.left), int_arg(args, 6, r.bottom - r.top), TRUE);
    return kBuiltinDone;
}

int32_t control_text(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    HWND c = find_target_control(runner, args, true);
    WString text = c ? message_text(c) : WString();
    // Error 1 is set here for a control that was found but gave no text.
    if (c && text.empty()) set_call_error(runner, 1);
    result.set_text(text);
    return kBuiltinDone;
}

int32_t control_set_text(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    HWND c = find_target_control(runner, args);
    // Read without a size check, so the function must be called with at least four arguments.
    const WString text = args[3].text();
    DWORD_PTR answer = 0;
    // Setting the text counts as done when the control answers in time with a nonzero value.
    // `text` has to outlive the send, as the message carries a pointer into it.
    if (!c || !send_answered(c, WM_SETTEXT, 0, LPARAM(win32::wide(text)), answer) || !answer) {
        result.set_int32(0);
        return kBuiltinDone;
    }
    // An optional fifth argument repaints the parent, background included.
    if (args.size() > 4 && args[4].to_bool()) InvalidateRect(GetParent(c), nullptr, TRUE);
    return kBuiltinDone;
}

// Keys posted to the control through the key sender; raw: every character as itself.
int32_t control_send_keys(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    HWND c = find_target_control(runner, args);
    if (!c) {
        result.set_int32(0);
        return kBuiltinDone;
    }
    const WString keys = args[3].text();
    if (args.size() > 4 && args[4].to_bool()) send_raw(runner, keys, c);
    else send_sequence(runner, keys, c);
    return kBuiltinDone;
}

// The status bar's part text, read through a buffer in its process.
int32_t status_bar_text(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    // Set first, so the error paths below can return with an empty text.
    result.set_text(WString());
    // The bar is searched for like any other control, by its class name followed by the number 1
    // for the first of that class in the window.
    Variant search[] = {args[0], args.size() > 1 ? args[1] : Variant::from_text(WString()),
                        Variant::from_text(win32::from_wide(STATUSCLASSNAMEW) + u"1")};
    HWND bar = find_target_control(runner, search);
    const int32_t part = int_arg(args, 2, 1);
    DWORD_PTR parts = 0, length = 0;
    // The order of the tests matters: the part count has to be known before `part` is checked, and
    // `part` has to be in range before part - 1 is sent. Scripts count parts from 1, the control
    // from 0.
    if (!bar || !send_answered(bar, SB_GETPARTS, 0, 0, parts) || part < 1 || part > int32_t(parts) ||
        !send_answered(bar, SB_GETTEXTLENGTHW, WPARAM(part - 1), 0, length)) {
        set_call_error(runner, 1);
        return kBuiltinDone;
    }
    // Sized by the part's length, so a long text never overruns the buffer in the other process.
    const size_t chars = std::max<size_t>(LOWORD(length) + 1, 1024);
    // The system doesn't translate the pointer in this message between processes, so the text must
    // be written to memory of the bar's own process and then copied over. A length of 20 gives
    // 1024 characters, one of 1500 gives 1501.
    RemoteBuffer buffer(bar, chars * sizeof(wchar_t));
    std::vector<wchar_t> text(chars, 0);
    DWORD_PTR answer = 0;
    if (!buffer || !send_answered(bar, SB_GETTEXTW, WPARAM(part - 1), buffer.param(), answer) ||
        !buffer.read(text.data(), chars * sizeof(wchar_t))) {
        set_call_error(runner, 1);
        return kBuiltinDone;
    }
    // The search for the end is bounded by the buffer size, so it stops there even if no
    // terminator was copied.
    result.set_text(win32::from_wide(text.data(), int32_t(wcsnlen(text.data(), chars))));
    return kBuiltinDone;
}

const BuiltinBinding kBindings[] = {
    {BuiltinRole::control_click, &control_click},
    {BuiltinRole::control_disable, &control_act<disable>},
    {BuiltinRole::control_enable, &control_act<enable>},
    {BuiltinRole::control_focus, &control_focus},
    {BuiltinRole::control_focused_name, &control_focused_name},
    {BuiltinRole::control_handle, &control_handle},
    {BuiltinRole::control_position, &control_position},
    {BuiltinRole::control_text, &control_text},
    {BuiltinRole::control_hide, &control_act<hide>},
    {BuiltinRole::control_show, &control_act<show>},
    {BuiltinRole::control_move, &control_move},
    {BuiltinRole::control_set_text, &control_set_text},
    {BuiltinRole::control_send_keys, &control_send_keys},
    {BuiltinRole::status_bar_text, &status_bar_text},
};

}  // namespace

// Posts the messages rather than moving the mouse, so the pointer stays where it is. False means
// an unknown button word, found out before anything is posted.
bool click_control(ScriptRunner& runner, HWND control, const WString& button, int32_t count, int32_t x, int32_t y) {
    ButtonMessages m{};
    if (!button_messages(button_of(button), m)) return false;
    RECT r{};
    GetWindowRect(control, &r);
    // The rectangle serves just for its size: a control 110 wide is clicked at x = 55. Given
    // coordinates are relative to the control.
    if (x == -1) x = (r.right - r.left) / 2;
    if (y == -1) y = (r.bottom - r.top) / 2;
    const LPARAM point = MAKELPARAM(x, y);
    // Every second press is a double-click message, as the system sends for a real one: a count of
    // 2 posts down, up, double-click, up. A count below 1 posts nothing but still succeeds.
    for (int32_t i = 1; i <= count; ++i) {
        PostMessageW(control, (i % 2) ? m.down : m.doubleClick, m.flag, point);
        // Gives up the rest of the time slice so that other threads get a chance to run between
        // the messages.
        Sleep(0);
        PostMessageW(control, m.up, 0, point);
        Sleep(0);
    }
    // One delay follows the whole series, not each click.
    precise_delay(runner.options.mouseClickDelay);
    return true;
}

std::span<const BuiltinBinding> control_basic_bindings() { return kBindings; }

}  // namespace wisp
