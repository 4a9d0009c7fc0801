// Key-combination texts: modifier characters, then one character or a braced key name.
#include "builtins/win32/hotkeys/hotkey_text.h"

#include "builtins/win32/keys/key_sender.h"

namespace wisp {

// Turns a key-combination text into a virtual key and modifier flags in one pass from the left.
// Leading modifier characters are collected until the first other character, which is either the
// key itself or the start of a braced name. Names are looked up in the key-name table first; what
// the table does not know goes through the keyboard layout as a character, which can add modifiers
// of its own. The output is reset at the start and may be partly filled when the result is false.
bool parse_hotkey_text(const WString& text, HotkeyCombination& out) {
    out = HotkeyCombination();
    int32_t i = 0, n = text.length();
    for (; i < n; ++i) {
        char16_t c = text[i];
        if (c == u'!') out.modifiers |= MOD_ALT;
        else if (c == u'^') out.modifiers |= MOD_CONTROL;
        else if (c == u'+') out.modifiers |= MOD_SHIFT;
        else if (c == u'#') out.modifiers |= MOD_WIN;
        else break;
    }
    // Modifier characters alone, such as "^!", end here: the loop has used up the text and no key
    // is left.
    if (i >= n) return false;
    char16_t key = text[i];
    if (key == u'{') {
        int32_t close = i + 1;
        while (close < n && text[close] != u'}') ++close;
        if (close >= n || close == i + 1) return false;
        WString name(text.c_str() + i + 1, close - i - 1);
        KeyNameRow row;
        if (find_key_name(name, row)) {
            // The code of a special row is an action number, not a virtual key, so it must not
            // reach RegisterHotKey. {Alt} is refused here, while {LAlt} is an ordinary row and
            // passes.
            if (row.special) return false;
            out.virtualKey = row.code;
            return true;
        }
        // Braces let a modifier character serve as the key: "^{!}" arrives here with '!' as the
        // key and Control already set.
        key = name[0];
    }
    SHORT code = VkKeyScanW(wchar_t(key));
    if (code == -1) return false;
    // The high byte holds the shift state the layout needs for the character. On a US layout "^A"
    // gives 0x141, so Shift joins Control (2 | 4 = 6) and the key is 0x41, the same combination as
    // "^+a".
    if (code & 0x100) out.modifiers |= MOD_SHIFT;
    if (code & 0x200) out.modifiers |= MOD_CONTROL;
    if (code & 0x400) out.modifiers |= MOD_ALT;
    out.virtualKey = uint8_t(code & 0xFF);
    return true;
}

}  // namespace wisp
