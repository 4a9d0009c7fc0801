// Text comparison modes and the fast path of the locale equality.
#include "values/text_compare.h"

#include "platform/platform.h"

namespace wisp {

namespace {
char16_t fold_ascii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

int32_t system_result(int r) { return r == 0 ? 0 : r - 2; }

int32_t ordinal_fold_compare(const char16_t* a, int32_t na, const char16_t* b, int32_t nb) {
    // Over the longer length, the shorter text's terminator taking part; two 0 units end it
    // once the shorter text has ended (a 0 inside both texts does not).
    int32_t n = na > nb ? na : nb, shorter = na < nb ? na : nb;
    for (int32_t i = 0; i < n; ++i) {
        char16_t x = i < na ? fold_ascii(a[i]) : 0;
        char16_t y = i < nb ? fold_ascii(b[i]) : 0;
        if (x != y) return x < y ? -1 : 1;
        if (x == 0 && i >= shorter) break;
    }
    return 0;
}
}  // namespace

int32_t compare_texts(const char16_t* a, int32_t na, const char16_t* b, int32_t nb, TextCompareMode mode) {
    switch (mode) {
        case TextCompareMode::UserLocale:
            return system_result(platform::compare_text(platform::kLocaleUserDefault, true, a, na, b, nb));
        case TextCompareMode::EnglishUS:
            return system_result(platform::compare_text(platform::kLocaleEnglishUS, true, a, na, b, nb));
        case TextCompareMode::Ordinal:
            return ordinal_fold_compare(a, na, b, nb);
    }
    return 0;
}

// Identical code units are equal. Beyond that, texts made only of code units 1 to 127
// compare equal in the locale exactly when they are equal after folding A-Z to a-z: none
// of those units is ignored by the locale comparison and no two of them share a weight
// apart from letter case (checked against the system in the unit tests). Any other unit,
// 0 included, may be ignorable or share weights, so such texts go to the system.
int32_t locale_equal_fast_path(const char16_t* a, int32_t na, const char16_t* b, int32_t nb) {
    if (na == nb && (a == b || std::char_traits<char16_t>::compare(a, b, size_t(na)) == 0)) return 1;
    bool same = na == nb;
    int32_t n = na < nb ? na : nb;
    for (int32_t i = 0; i < n; ++i) {
        char16_t x = a[i], y = b[i];
        if (x == 0 || x > 0x7F || y == 0 || y > 0x7F) return -1;
        if (fold_ascii(x) != fold_ascii(y)) same = false;
    }
    const char16_t* rest = na > nb ? a : b;
    for (int32_t i = n; i < (na > nb ? na : nb); ++i)
        if (rest[i] == 0 || rest[i] > 0x7F) return -1;
    return same ? 1 : 0;
}

bool locale_text_equal(const WString& a, const WString& b) {
    int32_t fast = locale_equal_fast_path(a.c_str(), a.length(), b.c_str(), b.length());
    if (fast >= 0) return fast == 1;
    int r = platform::compare_text(platform::kLocaleUserDefault, true, a.c_str(), a.length(), b.c_str(), b.length());
    return r == 2 || r == 0;
}

bool locale_text_less(const WString& a, const WString& b) {
    if (a.length() == b.length() && a.view() == b.view()) return false;
    return platform::compare_text(platform::kLocaleUserDefault, true, a.c_str(), a.length(), b.c_str(),
                                  b.length()) == 1;
}

}  // namespace wisp
