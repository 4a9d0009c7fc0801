// Case-insensitive text comparison: the locale comparison behind `=` and `<` on texts, and
// the three modes that built-in functions choose among.
#pragma once

#include <cstdint>

#include "base/wstring.h"

namespace wisp {

enum class TextCompareMode : int32_t {
    UserLocale = 0,  // case-insensitive, the user's default locale
    EnglishUS = 1,   // case-insensitive, locale 1033
    Ordinal = 2,     // code units after folding A-Z to a-z
};

// -1, 0 or 1; a failed system comparison gives 0.
int32_t compare_texts(const char16_t* a, int32_t na, const char16_t* b, int32_t nb, TextCompareMode mode);
inline int32_t compare_texts(const WString& a, const WString& b, TextCompareMode mode) {
    return compare_texts(a.c_str(), a.length(), b.c_str(), b.length(), mode);
}

// Case-insensitive equality in the user's locale (a failed comparison counts as equal),
// answered without the system where that gives the same result.
bool locale_text_equal(const WString& a, const WString& b);
// Case-insensitive ordering in the user's locale (a failed comparison is not less).
bool locale_text_less(const WString& a, const WString& b);

// The part of locale_text_equal decided without the system: 1 equal, 0 unequal, -1 undecided.
int32_t locale_equal_fast_path(const char16_t* a, int32_t na, const char16_t* b, int32_t nb);

}  // namespace wisp
