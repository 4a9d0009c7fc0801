// Filling format texts: conversions found with one fixed pattern, fields made by printf rules.
#include "builtins/strings/string_format.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "builtins/regex/pattern.h"

namespace wisp {

namespace {

// "%%", a backslash and the unit after it, or a conversion specification.
constexpr char16_t kFormatPattern[] =
    u"%%|\\\\[\\s\\S]|%[-+ #0]*[0-9]*(?:\\.[0-9]*)?(?:ll|[hlL])?[diouxXeEfgGs]";
// Caps the width, the precision and the units taken from one value, so a format such as
// "%999999999d" cannot ask for a huge result.
constexpr int32_t kFieldLimit = 65535;
constexpr int32_t kResultStart = 1024;

struct FormatField {
    std::string flags;
    // -1 means the part was not given, which differs from 0: a precision of 0 is passed on to
    // printf, a missing one is not.
    int32_t width = -1;
    int32_t precision = -1;
    char conversion = 's';
};

// Reads "%", flags, width, precision, length modifier and conversion letter.
FormatField parse_format_field(const char16_t* s, int32_t n) {
    // The input must be a match of the conversion branch of the pattern: it begins with "%" and
    // its last unit is the conversion letter.
    FormatField field;
    int32_t i = 1;
    auto number = [&] {
        int64_t v = 0;
        for (; i < n && s[i] >= u'0' && s[i] <= u'9'; ++i)
            if (v <= kFieldLimit) v = v * 10 + (s[i] - u'0');
        return int32_t(v > kFieldLimit ? kFieldLimit : v);
    };
    // Zeros before the width are taken as flags here, so "%05d" gives flag 0 and width 5.
    for (; i < n && std::u16string_view(u"-+ #0").find(s[i]) != std::u16string_view::npos; ++i)
        field.flags += char(s[i]);
    if (i < n && s[i] >= u'0' && s[i] <= u'9') field.width = number();
    // A point without digits gives precision 0, as in printf.
    if (i < n && s[i] == u'.') { ++i; field.precision = number(); }
    // The length modifier is skipped and not stored; append_field picks the argument type from the
    // letter alone, so "%lld" still formats 32 bits.
    field.conversion = char(s[n - 1]);
    return field;
}

void append_ascii(WString& out, const char* s, int32_t n) {
    if (n > kFieldLimit) n = kFieldLimit;
    int32_t at = out.length();
    out.resize(at + n);
    char16_t* d = out.mutable_data(at);
    for (int32_t i = 0; i < n; ++i) d[i] = char16_t(static_cast<unsigned char>(s[i]));
}

template <typename T>
void append_number(WString& out, const FormatField& field, T value) {
    std::string format(1, '%');
    bool alternate = std::string_view("oxXeEfgG").find(field.conversion) != std::string_view::npos;
    for (char flag : field.flags)
        if (flag != '#' || alternate) format += flag;  // '#' has no meaning for d, i and u
    if (field.width >= 0) format += std::to_string(field.width);
    if (field.precision >= 0) {
        format += '.';
        format += std::to_string(field.precision);
    }
    // No length modifier is written, so T must be exactly what the letter expects: int, unsigned
    // or double.
    format += field.conversion;
    char small[128];
    int n = std::snprintf(small, sizeof small, format.c_str(), value);
    if (n < 0) return;
    // snprintf returns the length without the terminator, so a result of exactly 128 units does
    // not fit and takes the larger buffer.
    if (size_t(n) < sizeof small) { append_ascii(out, small, n); return; }
    std::string big(size_t(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), format.c_str(), value);
    append_ascii(out, big.data(), n);
}

void append_text(WString& out, const FormatField& field, const WString& text) {
    int32_t n = text.length() > kFieldLimit ? kFieldLimit : text.length();
    // The precision cuts the text before the width pads it: "%-5.2s" with "abc" gives "ab" and
    // three spaces.
    if (field.precision >= 0 && field.precision < n) n = field.precision;
    int32_t pad = field.width > n ? field.width - n : 0;
    bool left = field.flags.find('-') != std::string::npos;
    auto spaces = [&] {
        int32_t at = out.length();
        out.resize(at + pad);
        std::fill_n(out.mutable_data(at), pad, u' ');
    };
    if (!left) spaces();
    out.append(text.c_str(), n);
    if (left) spaces();
}

void append_field(WString& out, const char16_t* s, int32_t n, const Variant& value) {
    FormatField field = parse_format_field(s, n);
    switch (field.conversion) {
        case 'e': case 'E': case 'f': case 'g': case 'G': append_number(out, field, value.to_double()); break;
        case 'd': case 'i': append_number(out, field, int(value.to_int32())); break;
        case 'o': case 'u': case 'x': case 'X': append_number(out, field, unsigned(value.to_int32())); break;
        default: append_text(out, field, value.text()); break;
    }
}

char16_t escaped(char16_t c) {
    switch (c) {
        case u'\\': return u'\\';
        case u'n': return u'\n';
        case u'r': return u'\r';
        case u't': return u'\t';
        // 0 marks an unknown escape; the caller then adds nothing, so both the backslash and the
        // unit after it disappear.
        default: return 0;
    }
}

}  // namespace

WString format_with_values(const WString& format, std::span<Variant> values) {
    WString out;
    out.reserve(kResultStart - 1);
    RegexMatcher matcher;
    matcher.compile(WString(kFormatPattern));
    matcher.set_subject(format);
    const char16_t* f = format.c_str();
    int32_t copied = 0, start = 0, end = 0;
    size_t next = 0;
    TextPosition pos{0, 0};
    while (matcher.next_match(pos, true) > 0 && matcher.group_bounds(0, start, end)) {
        // The plain text between the previous match and this one is copied unchanged.
        out.append(f + copied, start - copied);
        copied = end;
        const char16_t* piece = f + start;
        // Reading piece[1] is valid because the pattern matches a backslash only with a unit after
        // it; a lone one at the end is copied as plain text.
        if (piece[0] == u'\\') {
            if (char16_t c = escaped(piece[1])) out.push_back(c);
        } else if (piece[1] == u'%') {
            out.push_back(u'%');
        } else if (next < values.size()) {
            // Values are used in order, one for each conversion; "%%" and escapes use none. A
            // conversion with no value left adds nothing, and surplus values are ignored.
            append_field(out, piece, end - start, values[next++]);
        }
    }
    // Adds what follows the last match, or the whole format when nothing matched.
    out.append(f + copied, format.length() - copied);
    return out;
}

}  // namespace wisp
