// Pointer moves, button clicks, drags, presses and releases, the wheel, the pointer position and cursor shape.
#include "builtins/win32/keys/key_sender.h"
#include "builtins/win32/mouse/coord_modes.h"
#include "builtins/win32/mouse/mouse_handlers.h"
#include "builtins/win32/mouse/mouse_words.h"
#include "platform/win32/win32_raii.h"
#include "values/array_block.h"

namespace wisp {

namespace {

using win32::RegistryKey;

// Injects pointer moves, button changes and wheel turns through mouse_event, and reads back the
// pointer's position and shape. Button words pass through read_button, which resolves the primary
// and secondary roles by the user's swap setting, and then reach button_event. Clicks, drags and
// plain moves share move_pointer, which adds the coordinate mode's origin, scales to absolute
// units and travels in steps. Pauses between events come mostly from the runner's options.
enum class Button { none, left, right, middle };

// Read from the registry on each call, so a changed setting applies to the next word. A missing
// key or value counts as not swapped.
bool buttons_swapped() {
    RegistryKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Mouse", 0, KEY_QUERY_VALUE, key.out()) != ERROR_SUCCESS)
        return false;
    // Room for one character and its terminator; a longer value makes the query fail and reads as
    // not swapped.
    wchar_t value[2] = {};
    DWORD size = sizeof value;
    if (RegQueryValueExW(key.get(), L"SwapMouseButtons", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) !=
        ERROR_SUCCESS)
        return false;
    return size >= 2 && value[0] == L'1';
}

Button button_of_word(const Variant& word) {
    WString text = word.text();
    if (text.empty()) return Button::left;
    // Enumerators named after the roles of the word list, which the macro below pastes in; a new
    // role needs one here and a case in the switch.
    enum { button_left, button_right, button_middle, button_primary, button_secondary };
    static const struct { const char* spelling; int role; } words[] = {
#define WISP_BUTTON_ROW(role, spelling) {spelling, role},
        WISP_MOUSE_BUTTON_WORDS(WISP_BUTTON_ROW)
#undef WISP_BUTTON_ROW
    };
    for (const auto& w : words) {
        if (!is_word(text, w.spelling)) continue;
        switch (w.role) {
            case button_left: return Button::left;
            case button_right: return Button::right;
            case button_middle: return Button::middle;
            case button_primary: return buttons_swapped() ? Button::right : Button::left;
            default: return buttons_swapped() ? Button::left : Button::right;
        }
    }
    return Button::none;
}

// The button a word names; false for a bad word, which makes the result 0.
bool read_button(const Variant& word, Variant& result, Button& button) {
    button = button_of_word(word);
    if (button == Button::none) result.set_int32(0);
    return button != Button::none;
}

void button_event(Button button, bool down) {
    // Indexed by the value of Button, so the rows must keep the order of that enum.
    static const DWORD flags[][2] = {{0, 0},
                                     {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP},
                                     {MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP},
                                     {MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP}};
    mouse_event(flags[int(button)][down ? 0 : 1], 0, 0, 0, 0);
}

// One step towards the target: the remaining distance over the speed, at least 32 units, never past it.
int32_t step_toward(int32_t from, int32_t to, int32_t speed) {
    int32_t remaining = to - from;
    int32_t step = remaining / speed;
    // At speed 10, 1000 units left give a step of 100, while 200 left would give 20 and are raised
    // to 32.
    if (step < 32 && step > -32) step = remaining < 0 ? -32 : 32;
    // Cuts the last step to land exactly on the target. A distance of 0 was raised to 32 above and
    // returns to 0 here, so an axis that arrives first stays put while the other goes on.
    if ((remaining >= 0 && step > remaining) || (remaining < 0 && step < remaining)) step = remaining;
    return from + step;
}

void move_pointer(ScriptRunner& runner, int32_t x, int32_t y, int32_t speed, bool settle) {
    POINT origin = coordinate_origin(runner.options.mouseCoordMode, GetForegroundWindow());
    x += origin.x;
    y += origin.y;
    RECT desktop;
    // The desktop window covers the primary monitor, the area that absolute mouse coordinates span
    // by default.
    GetWindowRect(GetDesktopWindow(), &desktop);
    int32_t width = desktop.right - desktop.left, height = desktop.bottom - desktop.top;
    // The conversion of the start position divides by width - 1 and height - 1, which must not be
    // 0.
    if (width < 2 || height < 2) return;
    // Scales pixels to the 0 to 65535 range: on a width of 1920, x = 959 gives 32767 and x = 1919
    // gives 65535. The product is formed in 64 bits because it outgrows 32.
    int32_t ax = int32_t(((int64_t(x) + 1) * 65536) / width - 1);
    int32_t ay = int32_t(((int64_t(y) + 1) * 65536) / height - 1);
    // Speed 0 jumps in one event; settle matters only here, since stepped moves pause after every
    // step.
    if (speed == 0) {
        mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, DWORD(ax), DWORD(ay), 0, 0);
        if (settle) precise_delay(10);
        return;
    }
    // Other values outside 1 to 100 become 10, which also keeps the divisor in step_toward above
    // zero.
    if (speed < 1 || speed > 100) speed = 10;
    POINT p;
    GetCursorPos(&p);
    int32_t cx = int32_t(int64_t(p.x) * 65535 / (width - 1) + 1), cy = int32_t(int64_t(p.y) * 65535 / (height - 1) + 1);
    // Ends because each pass brings an unfinished axis at least 32 units closer or exactly onto
    // its target.
    while (cx != ax || cy != ay) {
        cx = step_toward(cx, ax, speed);
        cy = step_toward(cy, ay, speed);
        mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, DWORD(cx), DWORD(cy), 0, 0);
        precise_delay(10);
    }
}

int32_t speed_argument(std::span<Variant> args, size_t index) {
    return args.size() > index ? args[index].to_int32() : 10;
}

int32_t press_or_release(std::span<Variant> args, Variant& result, bool down) {
    Button button;
    if (read_button(args[0], result, button)) button_event(button, down);
    return kBuiltinDone;
}

}  // namespace

int32_t mouse_click(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    Button button;
    if (!read_button(args[0], result, button)) return kBuiltinDone;
    // Two arguments would be an x without a y, which is refused with call error 5 before anything
    // moves.
    if (args.size() == 2) {
        set_call_error(runner, 5);
        result.set_int32(0);
        return kBuiltinDone;
    }
    int32_t count = args.size() > 3 ? args[3].to_int32() : 1;
    // A count below 1 returns before the move, so the pointer stays where it is too.
    if (count < 1) return kBuiltinDone;
    // With both coordinates left at the default the click happens in place, without any move
    // event.
    if (args.size() > 2 && !(is_default_keyword(args[1]) && is_default_keyword(args[2]))) {
        POINT p;
        GetCursorPos(&p);
        int32_t x = is_default_keyword(args[1]) ? p.x : args[1].to_int32();
        int32_t y = is_default_keyword(args[2]) ? p.y : args[2].to_int32();
        move_pointer(runner, x, y, speed_argument(args, 4), true);
    }
    for (int32_t i = 0; i < count; ++i) {
        button_event(button, true);
        precise_delay(runner.options.mouseClickDownDelay);
        button_event(button, false);
        precise_delay(runner.options.mouseClickDelay);
    }
    return kBuiltinDone;
}

int32_t mouse_drag(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    Button button;
    if (!read_button(args[0], result, button)) return kBuiltinDone;
    int32_t speed = speed_argument(args, 5);
    move_pointer(runner, args[1].to_int32(), args[2].to_int32(), speed, true);
    // Keeps the drag itself from jumping: a given speed of 0 moves to the start at once but then
    // drags in steps at speed 2.
    if (args.size() > 5 && speed < 2) speed = 2;
    button_event(button, true);
    precise_delay(runner.options.mouseDragDelay);
    move_pointer(runner, args[3].to_int32(), args[4].to_int32(), speed, false);
    // The pause lets the target see the pointer at the end point before the button goes up.
    precise_delay(runner.options.mouseDragDelay);
    button_event(button, false);
    precise_delay(runner.options.mouseClickDelay);
    return kBuiltinDone;
}

int32_t mouse_press(ScriptRunner&, std::span<Variant> args, Variant& result) {
    return press_or_release(args, result, true);
}

int32_t mouse_release(ScriptRunner&, std::span<Variant> args, Variant& result) {
    return press_or_release(args, result, false);
}

int32_t mouse_wheel(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    WString word = args[0].text();
    int32_t delta = is_word(word, kKeyWordUp) ? WHEEL_DELTA : is_word(word, kKeyWordDown) ? -WHEEL_DELTA : 0;
    // An unknown direction word turns nothing and gives 0.
    if (delta == 0) {
        result.set_int32(0);
        return kBuiltinDone;
    }
    int32_t count = args.size() > 1 ? args[1].to_int32() : 1;
    for (int32_t i = 0; i < count; ++i) {
        // The signed delta travels in an unsigned parameter; the cast keeps its bits, so down
        // stays negative.
        mouse_event(MOUSEEVENTF_WHEEL, 0, 0, DWORD(delta), 0);
        precise_delay(runner.options.mouseClickDelay);
    }
    return kBuiltinDone;
}

int32_t mouse_move(ScriptRunner& runner, std::span<Variant> args, Variant&) {
    move_pointer(runner, args[0].to_int32(), args[1].to_int32(), speed_argument(args, 2), false);
    return kBuiltinDone;
}

int32_t mouse_position(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    POINT p;
    GetCursorPos(&p);
    POINT origin = coordinate_origin(runner.options.mouseCoordMode, GetForegroundWindow());
    // Reverses the origin added by move_pointer, so both use the same coordinates as long as the
    // mode and the foreground window stay the same.
    int32_t x = p.x - origin.x, y = p.y - origin.y;
    if (args.empty()) {
        const int32_t size = 2;
        result.set_array(ArrayBlock::create(std::span<const int32_t>(&size, 1)));
        result.array()->element(0).set_int32(x);
        result.array()->element(1).set_int32(y);
        return kBuiltinDone;
    }
    if (!args[0].is_number()) {
        set_call_error(runner, 1);
        return kBuiltinDone;
    }
    int32_t selector = args[0].to_int32();
    // Selector 0 gives x and 1 gives y; other numbers leave the result untouched.
    if (selector == 0) result.set_int32(x);
    else if (selector == 1) result.set_int32(y);
    return kBuiltinDone;
}

int32_t mouse_cursor_shape(ScriptRunner&, std::span<Variant>, Variant& result) {
    // The result is the position in this list plus one, IDC_ARROW being 2, so reordering it would
    // change the numbers scripts receive.
    static const LPCWSTR shapes[] = {IDC_APPSTARTING, IDC_ARROW, IDC_CROSS,  IDC_HELP,   IDC_IBEAM,   IDC_ICON,
                                     IDC_NO,          IDC_SIZE,  IDC_SIZEALL, IDC_SIZENESW, IDC_SIZENS, IDC_SIZENWSE,
                                     IDC_SIZEWE,      IDC_UPARROW, IDC_WAIT, IDC_HAND};
    CURSORINFO info = {};
    // GetCursorInfo fails unless the size is filled in first.
    info.cbSize = sizeof info;
    // 0 stays when no cursor is reported or when it matches none of the system shapes, such as one
    // drawn by an application.
    int32_t shape = 0;
    if (GetCursorInfo(&info) && info.hCursor)
        for (size_t i = 0; i < std::size(shapes) && !shape; ++i)
            if (LoadCursorW(nullptr, shapes[i]) == info.hCursor) shape = int32_t(i) + 1;
    result.set_int32(shape);
    return kBuiltinDone;
}

}  // namespace wisp
