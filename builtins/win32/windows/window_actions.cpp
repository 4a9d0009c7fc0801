// Window actions: activate, close, kill, flash, move, state, title, z-order, opacity, menus, taskbar commands.
#include <windows.h>

#include <algorithm>

#include "builtins/win32/windows/window_bindings.h"
#include "builtins/win32/keys/key_sender.h"
#include "builtins/win32/windows/window_search.h"
#include "engine/script_runner.h"
#include "frontend/keywords.h"
#include "platform/win32/win32_raii.h"

namespace wisp {

namespace {

constexpr const wchar_t* kTaskbarClass = L"Shell_TrayWnd";

bool is_default(const Variant& v) {
    const KeywordValue* k = v.keyword();
    return k && k->keyword == KW_DEFAULT;
}

// A short argument list and an explicit Default keyword count alike as not given, so a handler has
// one fallback for both. In window_move, Default for x with 50 for y keeps the current left edge
// and moves only the top.
bool given(std::span<Variant> args, size_t i) { return args.size() > i && !is_default(args[i]); }

// Input-queue attachments, undone in the order they were made.
class InputAttachments {
public:
    InputAttachments() = default;
    InputAttachments(const InputAttachments&) = delete;
    InputAttachments& operator=(const InputAttachments&) = delete;
    // Detaching in the destructor covers every return path of the callers. Threads left attached
    // would go on sharing focus and key state with this one.
    ~InputAttachments() {
        for (auto [from, to] : pairs_) AttachThreadInput(from, to, FALSE);
    }
    // A thread id of 0 means there was no window to ask, and a thread can't be attached to itself,
    // so both are skipped. Only attachments that succeeded are recorded, so the destructor doesn't
    // undo one that was never made.
    void attach(DWORD from, DWORD to) {
        if (from && to && from != to && AttachThreadInput(from, to, TRUE)) pairs_.push_back({from, to});
    }

private:
    std::vector<std::pair<DWORD, DWORD>> pairs_;
};

// Presses and releases Alt as synthetic input, with the scan code that belongs to the key. The
// release must follow the press, or Alt would stay down for the user's next keys.
void tap_alt() {
    const BYTE scan = BYTE(MapVirtualKeyW(VK_MENU, 0));
    keybd_event(VK_MENU, scan, 0, 0);
    keybd_event(VK_MENU, scan, KEYEVENTF_KEYUP, 0);
}

// 1 already in front, 2 plain switch, 3 after attaching, 4 after the Alt taps, 0 failed.
int32_t bring_to_front(HWND w) {
    HWND front = GetForegroundWindow();
    if (front == w) return 1;
    // With nothing in front, the taskbar's thread takes the foreground thread's place in the
    // attachments below. If it isn't found either, frontThread becomes 0 and attach skips those
    // pairs.
    if (!front) front = FindWindowW(kTaskbarClass, nullptr);
    // Activation alone doesn't restore a minimized window, so it is restored before the first
    // attempt.
    if (IsIconic(w)) ShowWindow(w, SW_RESTORE);
    if (SetForegroundWindow(w)) return 2;
    const DWORD frontThread = front ? GetWindowThreadProcessId(front, nullptr) : 0;
    const DWORD self = GetCurrentThreadId();
    const DWORD target = GetWindowThreadProcessId(w, nullptr);
    InputAttachments attached;
    // Windows can refuse a foreground change asked for by a background process. Joining the input
    // queues of this thread, the front window's thread and the target's thread makes them share
    // input state for the second attempt. The attachments last until the function returns, so the
    // attempt after the Alt taps runs with them too.
    attached.attach(self, target);
    attached.attach(self, frontThread);
    attached.attach(frontThread, target);
    if (SetForegroundWindow(w)) return 3;
    // Recent input counts in favour of a process that asks for the foreground, hence the synthetic
    // keys. One Alt tap can put the active window into menu mode, and a second one leaves it.
    tap_alt();
    tap_alt();
    return SetForegroundWindow(w) ? 4 : 0;
}

// The window, when it answers messages; else null with the result Int32 0.
HWND find_answering_window(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    HWND w = find_target_window(runner, args, result);
    // The probe can take up to 5 seconds on a window that doesn't reply. Handlers that go on to
    // calls which wait for the window's thread use this lookup, so that a hung target doesn't
    // block the script.
    if (w && window_is_hung(w)) {
        result.set_int32(0);
        return nullptr;
    }
    return w;
}

int32_t window_activate(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    HWND w = find_target_window(runner, args, result);
    if (!w) return kBuiltinDone;
    if (GetForegroundWindow() == w) window_delay(runner);
    int32_t code = bring_to_front(w);
    window_delay(runner);
    if (code == 0) {
        result.set_int32(0);
        return kBuiltinDone;
    }
    // The handle reports success, and the extended value tells which attempt worked: 3, for
    // example, means the switch needed the attached input queues.
    result.set_handle(handle_value(w));
    set_call_extended(runner, code);
    return kBuiltinDone;
}

int32_t window_close(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    HWND w = find_target_window(runner, args, result);
    if (!w) return kBuiltinDone;
    // The message is posted, not sent, so a window that asks whether to save doesn't hold up the
    // script. The result says that a window matched, not that it has closed.
    PostMessageW(w, WM_CLOSE, 0, 0);
    window_delay(runner);
    return kBuiltinDone;
}

int32_t window_kill(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    HWND w = find_target_window(runner, args, result);
    if (!w) return kBuiltinDone;
    DWORD pid = 0;
    // The process id is read before any close message, because the window may be gone afterwards.
    GetWindowThreadProcessId(w, &pid);
    PostMessageW(w, WM_CLOSE, 0, 0);
    DWORD_PTR answer = 0;
    // The window gets 500 ms to answer a close message that is sent, after the posted one. A reply
    // spares its process, while a failed send leads to termination. An unknown id and the runner's
    // own process are excluded, since ending the latter would end the script itself.
    if (!SendMessageTimeoutW(w, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 500, &answer) && pid &&
        pid != GetCurrentProcessId()) {
        win32::ScopedHandle process(OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid));
        // When the process can't be opened, for lack of rights for example, it is left running and
        // the result isn't changed.
        if (process) TerminateProcess(process.get(), 0);
    }
    window_delay(runner);
    return kBuiltinDone;
}

int32_t window_flash(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    HWND w = find_answering_window(runner, args, result);
    if (!w) return kBuiltinDone;
    const int32_t times = given(args, 2) ? args[2].to_int32() : 4;
    const int32_t pause = given(args, 3) ? args[3].to_int32() : 500;
    // Each FlashWindow call flips the caption once. The default of 4 gives 2 * 4 - 3 = 5 flips,
    // which at 500 ms each block the script for 2.5 seconds; a value of 1 or less gives none. The
    // 64-bit arithmetic keeps the doubling of a large count from overflowing.
    for (int64_t i = 0; i < 2 * int64_t(times) - 3; ++i) {
        FlashWindow(w, TRUE);
        precise_delay(pause);
    }
    return kBuiltinDone;
}

// One coordinate's step toward its target: remaining / speed, at least 1, never past it.
int32_t step_toward(int32_t from, int32_t to, int32_t speed) {
    int32_t distance = to - from;
    if (distance == 0) return from;
    // The step shrinks as the target comes near, so the motion slows down. From 0 to 100 at speed
    // 10 the positions run 10, 19, 27 and so on. Below a distance of 10 the quotient is 0, and the
    // minimum of 1 keeps the loop in window_move from standing still. The speed must not be 0.
    int32_t step = std::max(1, std::abs(distance) / speed);
    if (step > std::abs(distance)) step = std::abs(distance);
    return distance > 0 ? from + step : from - step;
}

int32_t window_move(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    // This lookup leaves the result alone, because a failed GetWindowRect needs the same 0 as a
    // missing window. The rectangle then supplies each value that wasn't given.
    HWND w = find_target_window(runner, args);
    RECT r{};
    if (!w || !GetWindowRect(w, &r)) {
        result.set_int32(0);
        return kBuiltinDone;
    }
    const int32_t x = given(args, 2) ? args[2].to_int32() : r.left;
    const int32_t y = given(args, 3) ? args[3].to_int32() : r.top;
    const int32_t width = given(args, 4) ? args[4].to_int32() : r.right - r.left;
    const int32_t height = given(args, 5) ? args[5].to_int32() : r.bottom - r.top;
    int32_t speed = given(args, 6) ? args[6].to_int32() : -1;
    // A pure resize must take this branch even when a speed is given: the stepping loop ends at
    // once when the position already fits, and the new size would not be applied.
    if (speed == -1 || (x == r.left && y == r.top)) {
        MoveWindow(w, x, y, width, height, TRUE);
    } else {
        // An out-of-range speed becomes 10, which also keeps a 0 from reaching the division in
        // step_toward.
        if (speed < 1 || speed > 100) speed = 10;
        int32_t cx = r.left, cy = r.top;
        // The loop follows its own computed position and not the window's real one, so it ends
        // even if the window refuses to move. The new size applies from the first step, and each
        // step costs 50 ms.
        while (cx != x || cy != y) {
            cx = step_toward(cx, x, speed);
            cy = step_toward(cy, y, speed);
            MoveWindow(w, cx, cy, width, height, TRUE);
            precise_delay(50);
        }
    }
    window_delay(runner);
    result.set_handle(handle_value(w));
    return kBuiltinDone;
}

int32_t window_set_topmost(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    HWND w = find_answering_window(runner, args, result);
    if (!w) return kBuiltinDone;
    // Only the value 1 makes the window topmost; other numbers remove that state. The zero
    // position and size are ignored because of the flags, and the window isn't activated.
    SetWindowPos(w, args[2].to_int32() == 1 ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    return kBuiltinDone;
}

int32_t window_set_state(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    HWND w = find_target_window(runner, args, result);
    if (!w) return kBuiltinDone;
    const int32_t state = args[2].to_int32();
    // The values 64 and 65 are not ShowWindow codes: they enable and disable the window, and skip
    // the window delay. Other numbers go to ShowWindow as they are.
    if (state == 64 || state == 65) {
        EnableWindow(w, state == 64);
        return kBuiltinDone;
    }
    ShowWindow(w, state);
    window_delay(runner);
    return kBuiltinDone;
}

int32_t window_set_title(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    HWND w = find_target_window(runner, args);
    DWORD_PTR answer = 0;
    const WString title = args[2].text();
    // The order matters: the null test guards the probe, and the probe avoids sending text to a
    // hung window. An answer of 0 means that the window itself refused the title, which counts as
    // failure too.
    if (!w || window_is_hung(w) ||
        !SendMessageTimeoutW(w, WM_SETTEXT, 0, LPARAM(win32::wide(title)), SMTO_ABORTIFHUNG, 5000, &answer) || !answer)
        result.set_int32(0);
    return kBuiltinDone;
}

int32_t window_set_transparency(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    HWND w = find_target_window(runner, args, result);
    if (!w) return kBuiltinDone;
    // Only the low byte counts, so 256 acts like 0, fully transparent.
    const BYTE alpha = BYTE(args[2].to_int32() & 0xFF);
    const LONG style = GetWindowLongW(w, GWL_EXSTYLE);
    // Full opacity on a layered window drops the layered style altogether instead of setting an
    // alpha of 255.
    if (alpha == 255 && (style & WS_EX_LAYERED)) {
        SetWindowLongW(w, GWL_EXSTYLE, style & ~WS_EX_LAYERED);
        return kBuiltinDone;
    }
    // SetLayeredWindowAttributes works only on a window that already has the layered style, so the
    // style goes first.
    SetWindowLongW(w, GWL_EXSTYLE, style | WS_EX_LAYERED);
    if (!SetLayeredWindowAttributes(w, 0, alpha, LWA_ALPHA)) result.set_int32(0);
    return kBuiltinDone;
}

// The position in `menu` whose text begins with `item` (case-sensitive), or -1.
int32_t menu_position(HMENU menu, const WString& item) {
    const int count = GetMenuItemCount(menu);
    std::vector<wchar_t> buffer(32767);
    for (int i = 0; i < count; ++i) {
        int n = GetMenuStringW(menu, UINT(i), buffer.data(), 32767, MF_BYPOSITION);
        // Separators have no text and are skipped, so they can't match even an empty item name.
        if (n <= 0) continue;
        // The raw menu text is compared, including any & before the access key, which the caller
        // has to spell out. A prefix is enough, so a shortcut text after a tab can be left off,
        // and the first match wins: "Save" finds "Save As" if that stands higher.
        if (n >= item.length() && std::char_traits<char16_t>::compare(
                reinterpret_cast<const char16_t*>(buffer.data()), item.c_str(), size_t(item.length())) == 0)
            return i;
    }
    return -1;
}

int32_t window_menu_select(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    // Failure is preset, so each early return below reports 0.
    result.set_int32(0);
    HWND w = find_target_window(runner, args);
    HMENU menu = w ? GetMenu(w) : nullptr;
    if (!menu) return kBuiltinDone;
    UINT id = 0;
    for (size_t i = 2; i < args.size(); ++i) {
        int32_t position = menu_position(menu, args[i].text());
        if (position < 0) return kBuiltinDone;
        // Every argument but the last must name an item that opens a submenu, and the search goes
        // on inside it. The last one must be a plain item: GetMenuItemID returns -1 for an item
        // that opens a submenu.
        if (i + 1 < args.size()) {
            menu = GetSubMenu(menu, position);
            if (!menu) return kBuiltinDone;
        } else {
            id = GetMenuItemID(menu, position);
            if (id == UINT(-1)) return kBuiltinDone;
        }
    }
    {
        // The block ends the attachment before the delay, so the threads aren't tied together
        // while the script waits. The command is posted without opening the menu, and the result 1
        // means it was posted, not that it was carried out.
        InputAttachments attached;
        if (!window_is_hung(w)) attached.attach(GetCurrentThreadId(), GetWindowThreadProcessId(w, nullptr));
        PostMessageW(w, WM_COMMAND, WPARAM(id), 0);
    }
    window_delay(runner);
    result.set_int32(1);
    return kBuiltinDone;
}

// The window the key sender brings to the front before every key; a false title clears it.
int32_t keys_focus_window_set(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    KeySender& sender = key_sender(runner);
    // The old window is dropped first, so a false title leaves none set. A failed search stores
    // null as well, and does not fall back to the earlier window.
    sender.focusWindow = nullptr;
    if (!args[0].to_bool()) return kBuiltinDone;
    sender.focusWindow = find_target_window(runner, args, result);
    return kBuiltinDone;
}

// The command number is a template argument because the binding table holds plain function
// pointers, with no room for a parameter.
template <int Command>
int32_t taskbar_command(ScriptRunner& runner, std::span<Variant>, Variant&) {
    // Never posted to a null window: that would land in this thread's own queue.
    if (HWND taskbar = FindWindowW(kTaskbarClass, nullptr)) PostMessageW(taskbar, WM_COMMAND, Command, 0);
    window_delay(runner);
    return kBuiltinDone;
}

const BuiltinBinding kBindings[] = {
    {BuiltinRole::window_activate, &window_activate},
    {BuiltinRole::window_close, &window_close},
    {BuiltinRole::window_kill, &window_kill},
    {BuiltinRole::window_flash, &window_flash},
    {BuiltinRole::window_move, &window_move},
    {BuiltinRole::window_set_topmost, &window_set_topmost},
    {BuiltinRole::window_set_state, &window_set_state},
    {BuiltinRole::window_set_title, &window_set_title},
    {BuiltinRole::window_set_transparency, &window_set_transparency},
    {BuiltinRole::window_menu_select, &window_menu_select},
    {BuiltinRole::keys_focus_window_set, &keys_focus_window_set},
    {BuiltinRole::taskbar_command_407, &taskbar_command<407>},
    {BuiltinRole::taskbar_command_416, &taskbar_command<416>},
};

}  // namespace

std::span<const BuiltinBinding> window_action_bindings() { return kBindings; }

}  // namespace wisp
