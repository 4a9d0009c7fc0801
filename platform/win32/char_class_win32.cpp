// Character classification through USER32 and GetStringTypeW.
#include <windows.h>

#include <vector>

#include "platform/char_class.h"

namespace wisp::platform {

// True only when each of the `n` units belongs to the class; empty text gives false. Digits and
// hex digits are tested as type bits fetched for the whole text in one call, the other classes
// unit by unit through USER32, stopping at the first unit that fails.
bool all_in_class(CharClass k, const char16_t* s, int32_t n) {
    if (n <= 0) return false;
    const wchar_t* w = reinterpret_cast<const wchar_t*>(s);
    if (k == CharClass::Digit || k == CharClass::HexDigit) {
        WORD bit = k == CharClass::Digit ? C1_DIGIT : C1_XDIGIT;
        std::vector<WORD> types(static_cast<size_t>(n));
        if (!GetStringTypeW(CT_CTYPE1, w, n, types.data())) return false;
        for (WORD t : types)
            if (!(t & bit)) return false;
        return true;
    }
    for (int32_t i = 0; i < n; ++i) {
        BOOL in = FALSE;
        switch (k) {
            case CharClass::Letter: in = IsCharAlphaW(w[i]); break;
            case CharClass::LetterOrDigit: in = IsCharAlphaNumericW(w[i]); break;
            case CharClass::Lower: in = IsCharLowerW(w[i]); break;
            case CharClass::Upper: in = IsCharUpperW(w[i]); break;
            // A class without a case here leaves `in` FALSE, so the text is rejected.
            default: break;
        }
        if (!in) return false;
    }
    return true;
}

}  // namespace wisp::platform
