// The key-sequence language: prefix characters, braced key commands, plain characters, raw text.
#include <algorithm>
#include <string>

#include "builtins/api.h"
#include "builtins/win32/keys/key_events.h"
#include "builtins/win32/keys/key_names.h"
#include "engine/script_runner.h"

namespace wisp {

namespace {

// Reads key text character by character and turns it into calls on a SendContext. send_sequence
// records prefix characters in the sender's requested slots and sends the next key. It passes the
// inside of a brace pair to key_command, which splits name from argument and looks the name up in
// kKeyNames. Special rows go on to special_action, other rows to key_times, press, release or
// set_lock, and unknown names count as a character. The held marks live in KeySender, so they
// outlast one send, while requests end with the next key. send_raw skips all parsing.
struct KeyNameEntry {
    const char* name;
    bool special;
    uint8_t code;
};

// For special rows the code is a KeyAction value, for the others it goes to the sender as a
// virtual-key code. find_key_name returns the first match, so row order decides between equal
// spellings.
constexpr KeyNameEntry kKeyNames[] = {
#define WISP_KEY_NAME_ROW(spelling, role, special, code) {spelling, special != 0, uint8_t(code)},
    WISP_KEY_NAMES(WISP_KEY_NAME_ROW)
#undef WISP_KEY_NAME_ROW
};
// Adding or removing a row in WISP_KEY_NAMES stops the build until this number is changed with it.
static_assert(std::size(kKeyNames) == 98);

char16_t ascii_upper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

// The enumerators must match the role names in WISP_KEY_ARGUMENT_WORDS, because read_argument
// pastes each role after Direction::.
enum class Direction { none, direction_down, direction_up, toggle_on, toggle_off };

// The argument of a key command: a direction word or a repeat count; `text` keeps the digits.
struct KeyArgument {
    Direction direction = Direction::none;
    int32_t count = 1;
    WString text;
};

// Tries the direction words first, then a 0x number, then a signed decimal. An empty argument
// gives no direction and a count of 1; a direction word also leaves the count at 1.
KeyArgument read_argument(const char16_t* s, int32_t n) {
    KeyArgument a;
    a.text = WString(s, n);
    if (n == 0) return a;
    struct Word { Direction direction; const char* spelling; };
    static const Word words[] = {
#define WISP_KEY_WORD_ROW(role, spelling) {Direction::role, spelling},
        WISP_KEY_ARGUMENT_WORDS(WISP_KEY_WORD_ROW)
#undef WISP_KEY_WORD_ROW
    };
    for (const Word& w : words)
        if (is_word(a.text, w.spelling)) {
            a.direction = w.direction;
            return a;
        }
    // 64 bits leave room for one more digit before each cut: hex keeps the low 32 bits, decimal
    // sticks at INT32_MAX.
    int64_t value = 0;
    if (n >= 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X')) {
        int32_t i = 2;
        for (; i < n; ++i) {
            char16_t c = s[i];
            int digit = (c >= u'0' && c <= u'9') ? c - u'0' : (ascii_upper(c) >= u'A' && ascii_upper(c) <= u'F') ? ascii_upper(c) - u'A' + 10 : -1;
            if (digit < 0) break;
            value = (value * 16 + digit) & 0xFFFFFFFF;
        }
        int32_t v = int32_t(uint32_t(value));
        std::string digits = std::to_string(v);
        // A zero right after 0x is kept because a leading zero changes how Windows reads Alt+digit
        // codes: 0x0E9 becomes the text 0233, 0xE9 becomes 233.
        if (n > 2 && s[2] == u'0') digits = "0" + digits;
        a.text = WString();
        for (char c : digits) a.text.push_back(char16_t(c));
        a.count = v;
    } else {
        int32_t i = 0;
        bool negative = false;
        if (i < n && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
        // Stops at the first character that is not a digit, so 12ab counts as 12.
        for (; i < n && s[i] >= u'0' && s[i] <= u'9'; ++i) value = std::min<int64_t>(value * 10 + (s[i] - u'0'), INT32_MAX);
        a.count = int32_t(negative ? -value : value);
    }
    // Zero, negative numbers and text without digits all fall back to a single press.
    if (a.count <= 0) a.count = 1;
    return a;
}

// Passed to key_times for keys that bring no modifier of their own; those asked for by prefix are
// recorded in KeySender::requested.
const bool kNoModifiers[MOD_SLOT_COUNT] = {};

// Presses only, releases only, or presses and releases, by the argument's direction.
void press_by_direction(SendContext& send, uint8_t vk, Direction direction, bool extended, int32_t count) {
    if (direction == Direction::direction_down) send.press(vk, extended);
    else if (direction == Direction::direction_up) send.release(vk, extended);
    else send.key_times(vk, kNoModifiers, count, extended);
}

// Press or release of a modifier the script marks as held.
void hold(SendContext& send, bool& mark, uint8_t vk, bool down) {
    // Holding twice sends one press, and releasing what is not marked as held sends nothing.
    if (mark == down) return;
    if (down) send.press(vk);
    else send.release(vk);
    mark = down;
}

void special_action(SendContext& send, KeyAction action, const KeyArgument& arg) {
    KeySender& s = send.sender;
    bool down = arg.direction == Direction::direction_down, up = arg.direction == Direction::direction_up;
    switch (action) {
        case KeyAction::ctrl_hold: hold(send, s.heldCtrl, VK_CONTROL, true); break;
        case KeyAction::ctrl_release: hold(send, s.heldCtrl, VK_CONTROL, false); break;
        case KeyAction::alt_hold: hold(send, s.heldAlt, VK_MENU, true); break;
        case KeyAction::alt_release: hold(send, s.heldAlt, VK_MENU, false); break;
        case KeyAction::shift_hold: hold(send, s.heldLShift, VK_SHIFT, true); break;
        // shift_hold, shift_release and left_shift_key share heldLShift, so a left Shift pressed
        // by name already counts as held here.
        case KeyAction::shift_release: hold(send, s.heldLShift, VK_SHIFT, false); break;
        case KeyAction::lwin_hold: hold(send, s.heldLWin, VK_LWIN, true); break;
        case KeyAction::lwin_release: hold(send, s.heldLWin, VK_LWIN, false); break;
        case KeyAction::rwin_hold: hold(send, s.heldRWin, VK_RWIN, true); break;
        case KeyAction::rwin_release: hold(send, s.heldRWin, VK_RWIN, false); break;
        case KeyAction::alt_code:
            if (s.target) {
                // A control send posts the character itself, with the parsed number as its code,
                // and needs no Alt or keypad digits.
                PostMessageW(s.target, WM_CHAR, WPARAM(uint32_t(arg.count)), 1);
                break;
            }
            // An Alt that is already held stays down: releasing it here would end the hold while
            // heldAlt still said true.
            if (!s.heldAlt) send.press(VK_MENU);
            for (char16_t c : arg.text) {
                // Adding 48 turns a digit character into its numeric keypad key: '5' is 53, and
                // 101 is VK_NUMPAD5.
                send.press(uint8_t(c + 48));
                send.release(uint8_t(c + 48));
            }
            if (!s.heldAlt) send.release(VK_MENU);
            break;
        // The keypad Enter shares VK_RETURN with the main one; the extended flag tells them apart.
        case KeyAction::keypad_enter: press_by_direction(send, VK_RETURN, arg.direction, true, 1); break;
        case KeyAction::alt_key:
        case KeyAction::left_shift_key:
        case KeyAction::right_shift_key: {
            uint8_t vk = action == KeyAction::alt_key ? VK_MENU : action == KeyAction::left_shift_key ? VK_LSHIFT : VK_RSHIFT;
            bool& mark = action == KeyAction::alt_key ? s.heldAlt : action == KeyAction::left_shift_key ? s.heldLShift : s.heldRShift;
            press_by_direction(send, vk, arg.direction, false, 1);
            // Only an explicit down or up changes the mark; a plain press and release leaves it as
            // it was.
            if (down) mark = true;
            else if (up) mark = false;
            break;
        }
    }
}

// A brace's content: NAME [ARGUMENT].
void key_command(SendContext& send, const char16_t* s, int32_t n) {
    // The caller passes at least one character, which the fallback below relies on when it reads
    // s[0].
    int32_t nameEnd = 0;
    while (nameEnd < n && s[nameEnd] != u' ') ++nameEnd;
    int32_t argStart = nameEnd;
    while (argStart < n && (s[argStart] == u' ' || s[argStart] == u'\t')) ++argStart;
    KeyArgument arg = read_argument(s + argStart, n - argStart);
    KeyNameRow row;
    if (!find_key_name(WString(s, nameEnd), row)) {
        // Without a table row the first character stands for the key: {a 5} types a five times.
        // With a direction, the low byte of VkKeyScanW gives the key to press or release; -1 means
        // the layout has no key for it, and the character is sent instead.
        char16_t ch = s[0];
        SHORT code = VkKeyScanW(wchar_t(ch));
        if (code != -1 && arg.direction == Direction::direction_down) send.press(uint8_t(code & 0xFF));
        else if (code != -1 && arg.direction == Direction::direction_up) send.release(uint8_t(code & 0xFF));
        else send.character(ch, arg.count);
        return;
    }
    if (row.special) {
        special_action(send, KeyAction(row.code), arg);
        return;
    }
    // Toggle words set the state of the row's key through set_lock and must be handled before
    // press_by_direction, which would treat them as a plain press.
    if (arg.direction == Direction::toggle_on || arg.direction == Direction::toggle_off) {
        send.set_lock(row.code, arg.direction == Direction::toggle_on);
        return;
    }
    if (arg.direction == Direction::none) send.key_times(row.code, kNoModifiers, arg.count, false);
    else press_by_direction(send, row.code, arg.direction, false, 1);
}

// Brings the send window back to the front before a key (at most 3 tries).
void refocus(KeySender& s) {
    if (!s.focusWindow || s.target) return;
    if (!IsWindow(s.focusWindow)) {
        // Forgetting a destroyed window spares later keys the attempt.
        s.focusWindow = nullptr;
        return;
    }
    for (int i = 0; i < 3 && GetForegroundWindow() != s.focusWindow; ++i) {
        SetForegroundWindow(s.focusWindow);
        precise_delay(15);
    }
}

void clear_requests(KeySender& s) {
    for (bool& r : s.requested) r = false;
}

}  // namespace


// Makes one constant per role, so a role may have only one row in the word list; a second would
// redefine its name.
#define WISP_KEY_WORD_SPELLING(role, spelling) constexpr const char* role##_word = spelling;
WISP_KEY_ARGUMENT_WORDS(WISP_KEY_WORD_SPELLING)
#undef WISP_KEY_WORD_SPELLING
const char* const kKeyWordDown = direction_down_word;
const char* const kKeyWordUp = direction_up_word;

bool find_key_name(const WString& name, KeyNameRow& row) {
    for (const KeyNameEntry& e : kKeyNames)
        if (is_word(name, e.name)) {
            row.special = e.special;
            row.code = e.code;
            return true;
        }
    return false;
}

// Each pass handles one prefix, one character or one whole brace group.
void send_sequence(ScriptRunner& runner, const WString& text, HWND target) {
    SendContext send(runner, target);
    KeySender& s = send.sender;
    const char16_t* p = text.c_str();
    int32_t n = text.length();
    for (int32_t i = 0; i < n; ++i) {
        refocus(s);
        char16_t c = p[i];
        switch (c) {
            // The continue skips clear_requests, so prefixes add up until a key follows: ^+a asks
            // for Ctrl and Shift, then sends a.
            case u'!': s.requested[MOD_SLOT_ALT] = true; continue;
            case u'#': s.requested[MOD_SLOT_WIN] = true; continue;
            case u'+': s.requested[MOD_SLOT_SHIFT] = true; continue;
            case u'^': s.requested[MOD_SLOT_CTRL] = true; continue;
            default: break;
        }
        int32_t close = -1;
        if (c == u'{')
            for (int32_t j = i + 1; j < n; ++j)
                if (p[j] == u'}') {
                    close = j;
                    break;
                }
        // An opening brace with no closing one after it is typed as an ordinary character.
        if (close < 0) {
            send.character(c, 1);
        } else {
            // For {a 5} at i = 0, close is 4 and the content is the 3 characters from index 1.
            // Empty braces send nothing but still use up the pending prefixes.
            if (close > i + 1) key_command(send, p + i + 1, close - i - 1);
            i = close;
        }
        clear_requests(s);
    }
}

void send_raw(ScriptRunner& runner, const WString& text, HWND target) {
    SendContext send(runner, target);
    for (char16_t c : text) {
        refocus(send.sender);
        send.character(c, 1);
    }
}

}  // namespace wisp
