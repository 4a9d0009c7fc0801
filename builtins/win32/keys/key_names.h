// The key-name table of the key-sequence language, shared by the key sender and the hotkey parser.
//
// X(spelling, role, special, code)
//   spelling  the name inside braces, matched case-insensitively
//   role      the virtual-key constant of an ordinary row, the action of a special row
//   special   0: `code` is a virtual-key code; 1: `code` is a KeyAction (key_sender.h)
//   code      the virtual-key code or the action number
// Special rows are not usable as hotkeys. The names are listed in docs/names.tsv: run
// tools/gen-names after changing a row.
#pragma once

// Holds the key names as macro lists, so that each place that needs them can expand the same rows
// with its own X. The hotkey parser shows how a row is used: "^{Enter}" finds the row with code
// 0x0D and yields that virtual key with Control, while a row whose third column is 1 is refused.
// Ordinary codes have to fit in one byte, because the parser stores them in a uint8_t. Each row
// but the last of a list must end in a backslash, and a line comment between rows would swallow
// the rows after it.
#define WISP_KEY_NAMES(X) \
    X("CtrlDown",       ctrl_hold,            1,  0) \
    X("CtrlUp",         ctrl_release,         1,  1) \
    X("AltDown",        alt_hold,             1,  2) \
    X("AltUp",          alt_release,          1,  3) \
    X("ShiftDown",      shift_hold,           1,  4) \
    X("ShiftUp",        shift_release,        1,  5) \
    X("LWinDown",       lwin_hold,            1,  6) \
    X("LWinUp",         lwin_release,         1,  7) \
    X("RWinDown",       rwin_hold,            1,  8) \
    X("RWinUp",         rwin_release,         1,  9) \
    X("Asc",            alt_code,             1, 10) \
    X("NumpadEnter",    keypad_enter,         1, 11) \
    X("Alt",            alt_key,              1, 12) \
    X("LShift",         left_shift_key,       1, 13) \
    X("RShift",         right_shift_key,      1, 14) \
    X("Space",          VK_SPACE,             0, 0x20) \
    X("Enter",          VK_RETURN,            0, 0x0D) \
    X("Backspace",      VK_BACK,              0, 0x08) \
    X("Tab",            VK_TAB,               0, 0x09) \
    X("Escape",         VK_ESCAPE,            0, 0x1B) \
    X("Delete",         VK_DELETE,            0, 0x2E) \
    X("Insert",         VK_INSERT,            0, 0x2D) \
    X("Home",           VK_HOME,              0, 0x24) \
    X("End",            VK_END,               0, 0x23) \
    X("PgUp",           VK_PRIOR,             0, 0x21) \
    X("PgDn",           VK_NEXT,              0, 0x22) \
    X("Up",             VK_UP,                0, 0x26) \
    X("Down",           VK_DOWN,              0, 0x28) \
    X("Left",           VK_LEFT,              0, 0x25) \
    X("Right",          VK_RIGHT,             0, 0x27) \
    X("PrintScreen",    VK_SNAPSHOT,          0, 0x2C) \
    X("Pause",          VK_PAUSE,             0, 0x13) \
    X("Break",          VK_CANCEL,            0, 0x03) \
    X("CapsLock",       VK_CAPITAL,           0, 0x14) \
    X("NumLock",        VK_NUMLOCK,           0, 0x90) \
    X("ScrollLock",     VK_SCROLL,            0, 0x91) \
    X("AppsKey",        VK_APPS,              0, 0x5D) \
    X("LWin",           VK_LWIN,              0, 0x5B) \
    X("RWin",           VK_RWIN,              0, 0x5C) \
    X("Ctrl",           VK_CONTROL,           0, 0x11) \
    X("LCtrl",          VK_LCONTROL,          0, 0xA2) \
    X("RCtrl",          VK_RCONTROL,          0, 0xA3) \
    X("Shift",          VK_SHIFT,             0, 0x10) \
    X("LAlt",           VK_LMENU,             0, 0xA4) \
    X("RAlt",           VK_RMENU,             0, 0xA5) \
    X("F1",             VK_F1,                0, 0x70) \
    X("F2",             VK_F2,                0, 0x71) \
    X("F3",             VK_F3,                0, 0x72) \
    X("F4",             VK_F4,                0, 0x73) \
    X("F5",             VK_F5,                0, 0x74) \
    X("F6",             VK_F6,                0, 0x75) \
    X("F7",             VK_F7,                0, 0x76) \
    X("F8",             VK_F8,                0, 0x77) \
    X("F9",             VK_F9,                0, 0x78) \
    X("F10",            VK_F10,               0, 0x79) \
    X("F11",            VK_F11,               0, 0x7A) \
    X("F12",            VK_F12,               0, 0x7B) \
    X("F13",            VK_F13,               0, 0x7C) \
    X("F14",            VK_F14,               0, 0x7D) \
    X("F15",            VK_F15,               0, 0x7E) \
    X("F16",            VK_F16,               0, 0x7F) \
    X("F17",            VK_F17,               0, 0x80) \
    X("F18",            VK_F18,               0, 0x81) \
    X("F19",            VK_F19,               0, 0x82) \
    X("F20",            VK_F20,               0, 0x83) \
    X("F21",            VK_F21,               0, 0x84) \
    X("F22",            VK_F22,               0, 0x85) \
    X("F23",            VK_F23,               0, 0x86) \
    X("F24",            VK_F24,               0, 0x87) \
    X("Numpad0",        VK_NUMPAD0,           0, 0x60) \
    X("Numpad1",        VK_NUMPAD1,           0, 0x61) \
    X("Numpad2",        VK_NUMPAD2,           0, 0x62) \
    X("Numpad3",        VK_NUMPAD3,           0, 0x63) \
    X("Numpad4",        VK_NUMPAD4,           0, 0x64) \
    X("Numpad5",        VK_NUMPAD5,           0, 0x65) \
    X("Numpad6",        VK_NUMPAD6,           0, 0x66) \
    X("Numpad7",        VK_NUMPAD7,           0, 0x67) \
    X("Numpad8",        VK_NUMPAD8,           0, 0x68) \
    X("Numpad9",        VK_NUMPAD9,           0, 0x69) \
    X("NumpadMult",     VK_MULTIPLY,          0, 0x6A) \
    X("NumpadAdd",      VK_ADD,               0, 0x6B) \
    X("NumpadSub",      VK_SUBTRACT,          0, 0x6D) \
    X("NumpadDot",      VK_DECIMAL,           0, 0x6E) \
    X("NumpadDiv",      VK_DIVIDE,            0, 0x6F) \
    X("BrowserBack",    VK_BROWSER_BACK,      0, 0xA6) \
    X("BrowserForward", VK_BROWSER_FORWARD,   0, 0xA7) \
    X("BrowserRefresh", VK_BROWSER_REFRESH,   0, 0xA8) \
    X("BrowserStop",    VK_BROWSER_STOP,      0, 0xA9) \
    X("BrowserSearch",  VK_BROWSER_SEARCH,    0, 0xAA) \
    X("BrowserFavorites", VK_BROWSER_FAVORITES, 0, 0xAB) \
    X("BrowserHome",    VK_BROWSER_HOME,      0, 0xAC) \
    X("VolumeMute",     VK_VOLUME_MUTE,       0, 0xAD) \
    X("VolumeDown",     VK_VOLUME_DOWN,       0, 0xAE) \
    X("VolumeUp",       VK_VOLUME_UP,         0, 0xAF) \
    X("MediaNext",      VK_MEDIA_NEXT_TRACK,  0, 0xB0) \
    X("MediaPrev",      VK_MEDIA_PREV_TRACK,  0, 0xB1) \
    X("MediaStop",      VK_MEDIA_STOP,        0, 0xB2) \
    X("MediaPlayPause", VK_MEDIA_PLAY_PAUSE,  0, 0xB3)

// The argument words inside braces. X(role, spelling)
#define WISP_KEY_ARGUMENT_WORDS(X) \
    X(direction_down, "down") \
    X(direction_up,   "up") \
    X(toggle_on,      "on") \
    X(toggle_off,     "off")

