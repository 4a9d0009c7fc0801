// UTF-8 and ASCII conversions of WString, used at the edges of the program.
#include "base/wstring.h"

namespace wisp {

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

// The test of the whole text and the mapping have no early exit, so that both vectorise.
int32_t ascii_case_prefix(char16_t* s, int32_t n, bool upper) {
    char16_t any = 0;
    for (int32_t i = 0; i < n; ++i) any |= s[i];
    int32_t end = 0;
    if (any < 0x80) end = n;
    else while (s[end] < 0x80) ++end;
    const char16_t from = upper ? u'a' : u'A';
    for (int32_t i = 0; i < end; ++i)
        s[i] = char16_t(s[i] ^ (char16_t(s[i] - from) < 26 ? 32 : 0));
    return end;
}

}  // namespace wisp
