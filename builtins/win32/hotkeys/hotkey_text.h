// The parser of key-combination texts, shared by hotkeys, GUI accelerators and shortcut files.
#pragma once

#include <cstdint>

#include "base/wstring.h"

namespace wisp {

// A parsed combination: the virtual key and the RegisterHotKey modifier flags
// (MOD_ALT 1, MOD_CONTROL 2, MOD_SHIFT 4, MOD_WIN 8).
struct HotkeyCombination {
    uint8_t virtualKey = 0;
    uint32_t modifiers = 0;
};

// MODIFIERS KEY, where MODIFIERS is any run of ! (Alt), ^ (Control), + (Shift), # (Windows
// key) and KEY is one character or {NAME} with a name of the key-name table. False for an
// empty text, a missing key or closing brace, a character without a key, and a key name that
// is not usable as a hotkey.
bool parse_hotkey_text(const WString& text, HotkeyCombination& out);

}  // namespace wisp
