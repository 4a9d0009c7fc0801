// The keystroke sender: key sequences and raw text as synthetic input, for every family that types.
//
// Without a target window keys go to the foreground as injected input events (SendInput);
// with one they are posted to that window as key messages (the control send). The delays,
// store-state and attach options are read from the runner's options on every send. Held
// modifiers persist in the one sender from one send to the next.
#pragma once

#include <windows.h>

#include <cstdint>

#include "engine/script_runner.h"

namespace wisp {

// The actions of the special rows of the key-name table (key_names.h), by code.
enum class KeyAction : uint8_t {
    ctrl_hold = 0, ctrl_release, alt_hold, alt_release, shift_hold, shift_release,
    lwin_hold, lwin_release, rwin_hold, rwin_release, alt_code, keypad_enter, alt_key,
    left_shift_key, right_shift_key,
};

// Modifier slots of requested, needed and held modifiers.
enum ModifierSlot : uint8_t { MOD_SLOT_SHIFT = 0, MOD_SLOT_RSHIFT, MOD_SLOT_CTRL, MOD_SLOT_ALT, MOD_SLOT_WIN, MOD_SLOT_COUNT };

struct KeySender : RunnerSlot {
    KeySender();
    HWND focusWindow = nullptr;        // re-activated before each key (the send-window built-in sets it)
    bool requested[MOD_SLOT_COUNT] = {};  // modifiers asked for the next key by prefix characters
    // Held by hold commands of earlier sends: left Shift, right Shift, Ctrl, Alt, left Windows, right Windows.
    bool heldLShift = false, heldRShift = false, heldCtrl = false, heldAlt = false, heldLWin = false, heldRWin = false;
    HWND target = nullptr;             // set while a control send runs
    // Scan codes from MapVirtualKeyW at creation.
    uint8_t scanCtrl = 0, scanAlt = 0, scanShift = 0, scanLShift = 0, scanRShift = 0, scanLWin = 0;
};

// The runner's one sender.
inline KeySender& key_sender(ScriptRunner& runner) { return runner.slot<KeySender>(); }

// Parses and sends a key sequence; `target` is a window for the control send, or null for the foreground.
void send_sequence(ScriptRunner& runner, const WString& text, HWND target);
// Sends every character of `text` as itself, interpreting none.
void send_raw(ScriptRunner& runner, const WString& text, HWND target);

// A row of the key-name table found by name (case-insensitive); false when there is none.
struct KeyNameRow {
    bool special = false;
    uint8_t code = 0;
};
bool find_key_name(const WString& name, KeyNameRow& row);
// The spelling of the brace argument words, shared with the mouse wheel's directions.
extern const char* const kKeyWordDown;
extern const char* const kKeyWordUp;

}  // namespace wisp
