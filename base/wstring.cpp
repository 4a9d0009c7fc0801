// UTF-8 and ASCII conversions of WString, used at the edges of the program.
#include "base/wstring.h"

#include <bit>

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#endif

namespace wisp {

namespace {

// The first and the last sizeof(T) of the n bytes (sizeof(T) <= n <= 2 * sizeof(T)), read
// before they are written.
template <typename T>
void move_ends(unsigned char* to, const unsigned char* from, size_t n) {
    T head, tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
}

struct Bytes16 { uint64_t a, b; };
struct Bytes32 { Bytes16 a, b; };

}  // namespace

void detail::move_bytes(void* to, const void* from, size_t n) {
    auto d = static_cast<unsigned char*>(to);
    auto s = static_cast<const unsigned char*>(from);
    if (n > 64) std::memmove(d, s, n);
    else if (n > 32) move_ends<Bytes32>(d, s, n);
    else if (n > 16) move_ends<Bytes16>(d, s, n);
    else if (n > 8) move_ends<uint64_t>(d, s, n);
    else if (n >= 4) move_ends<uint32_t>(d, s, n);
    else if (n >= 2) move_ends<uint16_t>(d, s, n);
    else if (n == 1) *d = *s;
}

WString from_utf8(std::string_view b) {
    WString out;
    out.reserve(int32_t(b.size()));
    size_t i = 0, n = b.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(b[i]);
        uint32_t cp;
        int extra;
        if (c < 0x80) { cp = c; extra = 0; }
        else if (c >= 0xC2 && c <= 0xDF) { cp = c & 0x1F; extra = 1; }
        else if (c >= 0xE0 && c <= 0xEF) { cp = c & 0x0F; extra = 2; }
        else if (c >= 0xF0 && c <= 0xF4) { cp = c & 0x07; extra = 3; }
        else { out.push_back(0xFFFD); ++i; continue; }
        size_t j = i + 1;
        bool ok = j + size_t(extra) <= n;
        for (int k = 0; ok && k < extra; ++k, ++j) {
            unsigned char cc = static_cast<unsigned char>(b[j]);
            if ((cc & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (cc & 0x3F);
        }
        if (ok && ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
                   (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))))
            ok = false;
        if (!ok) { out.push_back(0xFFFD); ++i; continue; }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
        i = j;
    }
    return out;
}

std::string to_utf8(const char16_t* s, size_t n) {
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        uint32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) out += char(cp);
        else if (cp < 0x800) { out += char(0xC0 | (cp >> 6)); out += char(0x80 | (cp & 0x3F)); }
        else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12)); out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18)); out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

WString from_ascii(std::string_view a) {
    WString out;
    out.reserve(int32_t(a.size()));
    for (char c : a) out.push_back(char16_t(static_cast<unsigned char>(c)));
    return out;
}

// The scans and the case mapping take sixteen or eight units at a time with SSE2 where the processor has
// it (always on x86-64; asked once on 32-bit x86), then finish unit by unit.
#if defined(__x86_64__)
#define WISP_SSE2 __attribute__((always_inline)) inline
constexpr bool kHaveSse2 = true;
#elif defined(__i386__)
#define WISP_SSE2 __attribute__((target("sse2"))) inline
const bool kHaveSse2 = [] {
    __builtin_cpu_init();  // may run before the constructors that would do it
    return __builtin_cpu_supports("sse2") != 0;
}();
#endif

namespace {

#ifdef WISP_SSE2
WISP_SSE2 __m128i load8(const char16_t* s) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)); }

// One bit per unit of the 16 at s that equal the pattern's.
WISP_SSE2 unsigned hits16(const char16_t* s, __m128i pattern) {
    __m128i low = _mm_cmpeq_epi16(load8(s), pattern), high = _mm_cmpeq_epi16(load8(s + 8), pattern);
    return unsigned(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
}

// Eight units with the letters from `below` + 1 to `above` - 1 changed in case.
WISP_SSE2 __m128i map_case8(__m128i v, __m128i below, __m128i above) {
    __m128i letters = _mm_and_si128(_mm_cmpgt_epi16(v, below), _mm_cmpgt_epi16(above, v));
    return _mm_xor_si128(v, _mm_and_si128(letters, _mm_set1_epi16(32)));
}

// The ASCII mapping sixteen and then eight units at a time; returns where it stopped. The last
// group may overlap the one before: mapping a mapped unit again leaves it as it is.
WISP_SSE2 int32_t ascii_case_groups(const char16_t* from, char16_t* to, int32_t n, char16_t first) {
    const __m128i high = _mm_set1_epi16(short(0xFF80)), zero = _mm_setzero_si128();
    const __m128i below = _mm_set1_epi16(short(first - 1)), above = _mm_set1_epi16(short(first + 26));
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i a = load8(from + i), b = load8(from + i + 8);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(a, b), high), zero)) != 0xFFFF) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), map_case8(a, below, above));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 8), map_case8(b, below, above));
    }
    while (i < n && n >= 8) {
        int32_t at = i + 8 <= n ? i : n - 8;
        __m128i v = load8(from + at);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), zero)) != 0xFFFF) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), map_case8(v, below, above));
        i = at + 8;
    }
    return i;
}

// The position of the first c, or -1, for n >= 8; the last group may overlap the one before.
WISP_SSE2 int32_t find_unit_groups(const char16_t* s, int32_t n, char16_t c) {
    const __m128i pattern = _mm_set1_epi16(short(c));
    int32_t i = 0;
    if (n >= 16) {
        for (; i < n; i += 16) {
            int32_t at = i + 16 <= n ? i : n - 16;
            if (unsigned hits = hits16(s + at, pattern)) return at + std::countr_zero(hits);
        }
        return -1;
    }
    for (; i < n; i += 8) {
        int32_t at = i + 8 <= n ? i : n - 8;
        if (int hits = _mm_movemask_epi8(_mm_cmpeq_epi16(load8(s + at), pattern)))
            return at + std::countr_zero(unsigned(hits)) / 2;
    }
    return -1;
}

// find_unit_positions for n >= 16, the same way.
WISP_SSE2 int32_t unit_position_groups(const char16_t* s, int32_t n, char16_t c, int32_t* out, int32_t max) {
    const __m128i pattern = _mm_set1_epi16(short(c));
    int32_t found = 0;
    for (int32_t i = 0; i < n; i += 16) {
        int32_t at = i + 16 <= n ? i : n - 16;
        unsigned hits = hits16(s + at, pattern) & (~0u << (i - at));  // the units before i are done
        for (; hits; hits &= hits - 1) {
            out[found++] = at + std::countr_zero(hits);
            if (found == max) return found;
        }
    }
    return found;
}

// find_units for m >= 2 and at least eight starts: the positions whose first and last units
// match, eight at a time, then the units between; the last group may overlap the one before.
WISP_SSE2 int32_t units_groups(const char16_t* s, int32_t n, const char16_t* search, int32_t m) {
    const __m128i first = _mm_set1_epi16(short(search[0])), last = _mm_set1_epi16(short(search[m - 1]));
    const int32_t starts = n - m + 1;
    for (int32_t i = 0; i < starts; i += 8) {
        int32_t at = i + 8 <= starts ? i : starts - 8;
        __m128i both = _mm_and_si128(_mm_cmpeq_epi16(load8(s + at), first), _mm_cmpeq_epi16(load8(s + at + m - 1), last));
        unsigned hits = unsigned(_mm_movemask_epi8(both)) & 0x5555u & (~0u << (2 * (i - at)));
        for (; hits; hits &= hits - 1) {
            int32_t p = at + std::countr_zero(hits) / 2, k = 1;
            while (k < m - 1 && s[p + k] == search[k]) ++k;
            if (k >= m - 1) return p;
        }
    }
    return -1;
}
#endif

}  // namespace

int32_t ascii_case_copy(const char16_t* from, char16_t* to, int32_t n, bool upper) {
    const char16_t first = upper ? u'a' : u'A';
    int32_t i = 0;
#ifdef WISP_SSE2
    if (kHaveSse2) i = ascii_case_groups(from, to, n, first);
#endif
    for (; i < n && from[i] < 0x80; ++i) to[i] = char16_t(from[i] ^ (char16_t(from[i] - first) < 26 ? 32 : 0));
    if (to != from && i < n) std::memcpy(to + i, from + i, size_t(n - i) * sizeof(char16_t));
    return i;
}

int32_t ascii_case_prefix(char16_t* s, int32_t n, bool upper) { return ascii_case_copy(s, s, n, upper); }

int32_t find_unit(const char16_t* s, int32_t n, char16_t c) {
#ifdef WISP_SSE2
    if (kHaveSse2 && n >= 8) return find_unit_groups(s, n, c);
#endif
    for (int32_t i = 0; i < n; ++i)
        if (s[i] == c) return i;
    return -1;
}

int32_t find_unit_positions(const char16_t* s, int32_t n, char16_t c, int32_t* out, int32_t max) {
    if (max <= 0) return 0;
#ifdef WISP_SSE2
    if (kHaveSse2 && n >= 16) return unit_position_groups(s, n, c, out, max);
#endif
    int32_t found = 0;
    for (int32_t i = 0; i < n && found < max; ++i)
        if (s[i] == c) out[found++] = i;
    return found;
}

int32_t find_units(const char16_t* s, int32_t n, const char16_t* search, int32_t m) {
    const int32_t starts = n - m + 1;  // positions a match may start at
#ifdef WISP_SSE2
    if (kHaveSse2 && m >= 2 && starts >= 8) return units_groups(s, n, search, m);
#endif
    for (int32_t i = 0; i < starts; ++i) {
        int32_t p = find_unit(s + i, starts - i, search[0]);
        if (p < 0) return -1;
        i += p;
        int32_t k = 1;
        while (k < m && s[i + k] == search[k]) ++k;
        if (k == m) return i;
    }
    return -1;
}

}  // namespace wisp
