// Character classification for wisp-host: ASCII and the Latin-1 letters.
#include "platform/char_class.h"

namespace wisp::platform {

namespace {
// Tests text against a character class using fixed ranges, with no locale involved. A code unit
// above 0xFF belongs to no class. The gap at 0xD7 is the multiplication sign, which sits among the
// capitals.
bool is_upper(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7); }
bool is_lower(char16_t c) {
    // 0xAA, 0xB5 and 0xBA are letters outside the main range; 0xF7 is the division sign.
    return (c >= u'a' && c <= u'z') || c == 0xAA || c == 0xB5 || c == 0xBA || (c >= 0xDF && c <= 0xFF && c != 0xF7);
}
bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool in_class(CharClass k, char16_t c) {
    switch (k) {
        case CharClass::Letter: return is_upper(c) || is_lower(c);
        case CharClass::LetterOrDigit: return is_upper(c) || is_lower(c) || is_digit(c);
        case CharClass::Lower: return is_lower(c);
        case CharClass::Upper: return is_upper(c);
        case CharClass::Digit: return is_digit(c);
        case CharClass::HexDigit: return is_digit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    }
    return false;
}
}  // namespace

bool all_in_class(CharClass k, const char16_t* s, int32_t n) {
    // Empty text belongs to no class, rather than passing for want of a counterexample.
    if (n <= 0) return false;
    for (int32_t i = 0; i < n; ++i)
        if (!in_class(k, s[i])) return false;
    return true;
}

}  // namespace wisp::platform
