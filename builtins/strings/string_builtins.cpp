// String built-ins: substrings, searching and replacing, splitting, tests of characters,
// character codes and byte encodings.
#include "builtins/strings/string_builtins.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "builtins/strings/string_format.h"
#include "platform/char_class.h"
#include "platform/platform.h"
#include "values/array_block.h"
#include "values/text_compare.h"

namespace wisp {

// ---- shared pieces ----

ArrayBlock& make_list(Variant& v, int32_t n) {
    // The one size is handed over as a one-element span, which makes the array one-dimensional; a
    // negative n is treated as 0.
    const int32_t size = n < 0 ? 0 : n;
    v.set_array(ArrayBlock::create(std::span<const int32_t>(&size, 1)));
    return *v.array();
}

// A linear search with the strings table first, so a role present in both tables would resolve to
// its string operation.
TextOperation text_operation(BuiltinRole role) {
    for (auto table : {string_operations(), regex_operations()})
        for (const TextBinding& b : table)
            if (b.role == role) return b.operation;
    return nullptr;
}

namespace {

using Args = std::span<Variant>;

// The text comparison modes of the searching and comparing built-ins.
enum CompareMode : int32_t { CM_LOCALE = 0, CM_EXACT = 1, CM_FOLD_AZ = 2, CM_ENGLISH = 3 };

// Numbers outside 0 to 3 are not an error: 7 or -1 selects the locale comparison, as 0 does.
CompareMode compare_mode(int32_t v) { return v >= 0 && v <= 3 ? CompareMode(v) : CM_LOCALE; }

// Only the 26 ASCII capitals are mapped, by adding 32 ('A' 65 becomes 'a' 97); an accented capital
// stays itself and so matches only itself.
char16_t fold_az(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// Whether `n` code units at a and b are equal in a mode.
bool units_equal(const char16_t* a, const char16_t* b, int32_t n, CompareMode mode) {
    switch (mode) {
        case CM_EXACT:  // inline: most positions differ at once
            for (int32_t i = 0; i < n; ++i)
                if (a[i] != b[i]) return false;
            return true;
        case CM_FOLD_AZ:
            for (int32_t i = 0; i < n; ++i)
                if (fold_az(a[i]) != fold_az(b[i])) return false;
            return true;
        case CM_LOCALE:
        case CM_ENGLISH: {
            // The fast path answers 1 for equal and another non-negative value for unequal; a
            // negative value means it could not decide, and only then is the system comparison
            // called.
            if (int32_t fast = locale_equal_fast_path(a, n, b, n); fast >= 0) return fast == 1;
            uint32_t locale = mode == CM_LOCALE ? platform::kLocaleUserDefault : platform::kLocaleEnglishUS;
            return platform::compare_text(locale, true, a, n, b, n) == 2;  // a failed comparison is no match
        }
    }
    // Not reached with a value from compare_mode, since each of its four modes returns inside the
    // switch.
    return false;
}

// Occurrences of `search` in `text`, scanned without overlap.
struct Finder {
    // The text pointer and the search reference are borrowed, so a Finder must not outlive the
    // texts it was made from.
    const char16_t* text;
    const WString& search;
    CompareMode mode;

    // The caller must ensure that p plus the search length stays within the text; there is no
    // bounds check here.
    bool at(int32_t p) const {
        if (mode == CM_EXACT && !search.empty() && text[p] != search[0]) return false;  // decides most positions
        // Both sides are compared over the same number of units, so a match covers exactly
        // search.length() units in every mode. The scans rely on this when they step past a match.
        return units_equal(text + p, search.c_str(), search.length(), mode);
    }
    // The first match at or after `from` lying before `limit`; -1 if none.
    int32_t next(int32_t from, int32_t limit) const {
        int32_t m = search.length();
        // The whole match has to end by `limit`, not just start before it: with m = 3 and limit =
        // 10 the last possible start is 7.
        if (from + m > limit) return -1;
        if (mode == CM_EXACT) {
            // find_units gives an offset from the pointer it was passed, so `from` is added back:
            // an offset of 2 from position 5 is position 7.
            int32_t found = find_units(text + from, limit - from, search.c_str(), m);
            return found < 0 ? -1 : from + found;
        }
        for (int32_t p = from; p + m <= limit; ++p)
            if (at(p)) return p;
        return -1;
    }
    // Up to `max` matches at or after `from` lying before `limit`, into `out`; returns how many.
    int32_t collect(int32_t from, int32_t limit, int32_t* out, int32_t max) const {
        if (mode == CM_EXACT && search.length() == 1) {  // one pass over the text
            int32_t got = from < limit ? find_unit_positions(text + from, limit - from, search[0], out, max) : 0;
            // The positions were found relative to text + from and are moved to positions in the
            // whole text.
            for (int32_t i = 0; i < got; ++i) out[i] += from;
            return got;
        }
        int32_t got = 0;
        // Stepping by the search length prevents overlap: "aa" in "aaaa" is found at 0 and 2, not
        // at 1. The search must not be empty, or p would stay where it is; callers turn an empty
        // search away first.
        for (int32_t p = from; got < max && (p = next(p, limit)) >= 0; p += search.length()) out[got++] = p;
        return got;
    }
    // The k-th match at or after `from` lying before `limit`; -1 if none.
    int32_t forward(int32_t from, int32_t limit, int32_t k) const {
        // k counts from 1 and drops with each match. For "ab" in "abab" with k = 2, the match at 0
        // leaves k = 1 and the one at 2 is returned.
        for (int32_t p = from; (p = next(p, limit)) >= 0; p += search.length())
            if (--k == 0) return p;
        return -1;
    }
    // The k-th match starting at or before `last`, trying positions down to `stop`; -1 if none.
    int32_t backward(int32_t last, int32_t stop, int32_t k) const {
        // After a match, p moves back a full search length, so the next one must end where this
        // one starts or earlier. In "aaa", "aa" tried from position 1 matches there and p becomes
        // -1, giving one match where a scan without the jump would see two.
        int32_t m = search.length();
        for (int32_t p = last; p >= stop && p >= 0;) {
            if (!at(p)) { --p; continue; }
            if (--k == 0) return p;
            p -= m;
        }
        return -1;
    }
};

bool is_white(char16_t c) { return is_ascii_space(c); }
bool is_decimal(char16_t c) { return c >= u'0' && c <= u'9'; }

// The text without the code units for which drop(units, i) holds; shares the input when none goes.
template <typename Pred>
WString without(const WString& s, Pred drop) {
    // The predicate gets the original units, not the output built so far, so a test that looks at
    // the unit before i sees its real neighbour even when that one was dropped.
    const char16_t* p = s.c_str();
    int32_t n = s.length(), i = 0;
    while (i < n && !drop(p, i)) ++i;
    if (i == n) return s;
    WString out(p, i);
    // The unit at i is the first to be dropped, so the copy resumes one after it; the units before
    // it are already in `out`.
    for (++i; i < n; ++i)
        if (!drop(p, i)) out.push_back(p[i]);
    return out;
}

void set_int(Variant& result, int32_t v) { result.set_int32(v); }

// Copies k units to d and returns the end.
char16_t* put_units(char16_t* d, const char16_t* s, int32_t k) {
    detail::move_bytes(d, s, size_t(k) * sizeof(char16_t));
    return d + k;
}

// ---- character codes ----

void first_ansi_code(Args a, Variant& r, CallOutcome&) {
    const WString& t = a[0].text();
    if (t.empty()) { set_int(r, 0); return; }
    ByteString b = platform::encode_code_page(platform::kCodePageAnsi, t.c_str(), 1);
    // The cast through unsigned char keeps bytes from 128 up positive: byte 0xE4 gives 228, not
    // -28. If the unit encodes to several bytes, only the first is reported.
    set_int(r, b.empty() ? 0 : int32_t(static_cast<unsigned char>(b[0])));
}

void first_code_unit(Args a, Variant& r, CallOutcome&) { set_int(r, a[0].text().at(0)); }

// One code unit from a code: 0 to `direct` as itself, up to `limit` through `map`, negative
// codes as their low 16 bits, anything above `limit` the empty text with error value 1.
template <typename Map>
void one_unit(int32_t code, int32_t direct, int32_t limit, Map map, Variant& r, CallOutcome& out) {
    if (code > limit) { r.set_text(WString()); out.error = 1; return; }
    // Negative codes are masked before `map` could see them: -1 gives unit 0xFFFF. So `map` only
    // receives codes from direct + 1 to limit.
    r.set_text(WString::of_unit(code < 0 || code <= direct ? char16_t(code & 0xFFFF) : map(code)));
}

void from_ansi_code(Args a, Variant& r, CallOutcome& out) {
    // Codes 0 to 127 skip the code page and only 128 to 255 are decoded, each as a single byte. A
    // byte that decodes to nothing becomes a question mark, so the result still has one unit.
    one_unit(int32_of(a[0]), 127, 255, [](int32_t code) {
        char byte = char(code);
        WString w = platform::decode_code_page(platform::kCodePageAnsi, &byte, 1);
        return w.empty() ? char16_t(u'?') : w[0];
    }, r, out);
}

void from_code_unit(Args a, Variant& r, CallOutcome& out) {
    // With `direct` equal to `limit` no code reaches the lambda; it is there only because one_unit
    // needs a map.
    one_unit(int32_of(a[0]), 0xFFFF, 0xFFFF, [](int32_t code) { return char16_t(code); }, r, out);
}

// The code units start..end (exclusive) of a text as bytes of a code page or as code units.
void to_code_array(Args a, Variant& r, CallOutcome&) {
    const WString& t = a[0].text();
    int32_t L = t.length();
    int32_t end = std::clamp(int_arg(a, 2, L), 0, L);
    int32_t start = int_arg(a, 1, 0);
    // A start outside the range falls back to the beginning rather than failing: start 5 with end
    // 3 converts units 0 to 2.
    if (start > end || start < 0) start = 0;
    int32_t n = start == end ? 1 : end - start;  // an empty range takes the unit at start (or the terminator)
    int32_t mode = int_arg(a, 3, 0);
    // Mode 1 gives ANSI bytes and mode 2 UTF-8 bytes; any other value gives the code units
    // themselves.
    if (mode == 1 || mode == 2) {
        uint32_t page = mode == 1 ? platform::kCodePageAnsi : platform::kCodePageUtf8;
        ByteString bytes = platform::encode_code_page(page, t.c_str() + start, n);
        // The list is sized by the encoded bytes, not by n, since one unit may take several:
        // U+00E9 in UTF-8 gives two elements, 195 and 169.
        ArrayBlock& list = make_list(r, bytes.length());
        for (int32_t i = 0; i < bytes.length(); ++i)
            list.element(i).set_int32(static_cast<unsigned char>(bytes[i]));
        return;
    }
    ArrayBlock& list = make_list(r, n);
    for (int32_t i = 0; i < n; ++i) list.element(i).set_int32(t.c_str()[start + i]);
}

void from_code_array(Args a, Variant& r, CallOutcome& out) {
    // The empty text is set before anything can fail, so the error return below needs to set only
    // the error value.
    r.set_text(WString());
    ArrayBlock* block = a[0].array();
    if (!block) { out.error = 1; return; }
    int32_t size = block->size(0);
    int32_t end = int_arg(a, 2, -1);
    // An end of -1, also the default, means the whole array, as does one beyond its size.
    if (end == -1 || end > size) end = size;
    int32_t start = int_arg(a, 1, 0);
    if (start > end || start < 0) start = 0;
    int32_t mode = int_arg(a, 3, 0);
    // An element that was never created reads as 0 and is not fetched. In the byte modes that 0
    // ends the text; in the plain mode it becomes a zero unit.
    auto code = [&](int32_t i) { return block->is_created(i) ? block->element(i).to_int32() : 0; };
    if (mode == 1 || mode == 2) {
        ByteString bytes;
        for (int32_t i = start; i < end; ++i) {
            // Only the low 8 bits are kept, so 321 gives byte 65, and 256 ends the text just as 0
            // does.
            char byte = char(code(i));
            if (byte == 0) break;  // converted as a zero-terminated text
            bytes.push_back(byte);
        }
        uint32_t page = mode == 1 ? platform::kCodePageAnsi : platform::kCodePageUtf8;
        r.set_text(platform::decode_code_page(page, bytes.c_str(), bytes.length()));
        return;
    }
    WString text;
    // An end below -1 is still negative here, with start reset to 0; the test keeps the
    // reservation from going negative, and the loop then adds nothing.
    text.reserve(end > start ? end - start : 0);
    for (int32_t i = start; i < end; ++i) text.push_back(char16_t(code(i)));
    r.set_text(std::move(text));
}

// ---- byte blocks ----

void binary_length(Args a, Variant& r, CallOutcome&) {
    // The conversion is made on the argument itself, so the length read next is that of its binary
    // form.
    a[0].make_binary();
    set_int(r, int32_t(a[0].byte_length()));
}

void binary_middle(Args a, Variant& r, CallOutcome&) {
    a[0].make_binary();
    const BinaryBlock* b = a[0].binary();
    int32_t L = int32_t(b->size()), start = int_arg(a, 1, 1), count = int_arg(a, 2, -1);
    // The start counts from 1. One position past the last byte is accepted and gives an empty
    // block, as does any start outside the range, without an error value.
    if (start < 1 || start - 1 > L) { r.set_binary(nullptr, 0); return; }
    int32_t s = start - 1;
    // The count is compared with what remains rather than added to s, so a huge count cannot
    // overflow. From 5 bytes, start 4 and count 10 give s = 3 and n = 2.
    int32_t n = count < 0 || count > L - s ? L - s : count;
    r.set_binary(b->bytes() + s, uint32_t(n));
}

void binary_to_text(Args a, Variant& r, CallOutcome& out) {
    a[0].make_binary();
    const BinaryBlock* b = a[0].binary();
    const char* bytes = reinterpret_cast<const char*>(b->bytes());
    int32_t n = int32_t(b->size()), mode = int_arg(a, 1, 1);
    // An empty block reports error 1 in every mode, before the mode is looked at.
    if (n == 0) { r.set_text(WString()); out.error = 1; return; }
    if (mode == 2 || mode == 3) {
        // Two-byte units need an even number of bytes; an odd block is refused whole with error 2
        // instead of losing its last byte.
        if (n % 2) { r.set_text(WString()); out.error = 2; return; }
        WString text;
        text.resize(n / 2);
        char16_t* d = text.mutable_data();
        // The index of the high byte in each pair: 1 for little-endian mode 2, 0 for big-endian
        // mode 3. Bytes 41 00 in mode 2 and 00 41 in mode 3 both give unit 0x0041.
        int hi = mode == 3 ? 0 : 1;
        for (int32_t i = 0; i < n / 2; ++i)
            d[i] = char16_t((uint8_t(bytes[2 * i + hi]) << 8) | uint8_t(bytes[2 * i + 1 - hi]));
        r.set_text(std::move(text));
        return;
    }
    uint32_t page = mode == 4 ? platform::kCodePageUtf8 : platform::kCodePageAnsi;
    r.set_text(platform::decode_code_page(page, bytes, n));
}

// The mode numbers are those of binary_to_text, so a text written in mode 2, 3 or 4 is read back
// with the same number. Values other than 2, 3 and 4 mean ANSI.
void text_to_binary(Args a, Variant& r, CallOutcome&) {
    const WString& t = a[0].text();
    int32_t mode = int_arg(a, 1, 1);
    if (mode == 2 || mode == 3) {
        // A null source with a size makes the block first; its bytes are then filled in place, two
        // for each unit.
        r.set_binary(nullptr, uint32_t(t.length()) * 2);
        uint8_t* d = r.binary_bytes();
        int hi = mode == 3 ? 0 : 1;
        for (int32_t i = 0; i < t.length(); ++i) {
            d[2 * i + hi] = uint8_t(t[i] >> 8);
            d[2 * i + 1 - hi] = uint8_t(t[i] & 0xFF);
        }
        return;
    }
    uint32_t page = mode == 4 ? platform::kCodePageUtf8 : platform::kCodePageAnsi;
    ByteString bytes = platform::encode_code_page(page, t.c_str(), t.length());
    r.set_binary(bytes.c_str(), uint32_t(bytes.length()));
}

// ---- whole-text conversions ----

void as_text(Args a, Variant& r, CallOutcome&) { r.set_text(a[0].text()); }

void lf_to_crlf(Args a, Variant& r, CallOutcome&) {
    const WString& t = a[0].text();
    // Counting first gives the exact final length for the reservation and lets a text without line
    // feeds be returned as it is.
    int32_t feeds = int32_t(std::count(t.begin(), t.end(), u'\n'));
    if (!feeds) { r.set_text(t); return; }
    WString out;
    out.reserve(t.length() + feeds);
    for (char16_t c : t.view()) {
        // The unit before the line feed is not examined, so an existing CR LF pair becomes CR CR
        // LF.
        if (c == u'\n') out.push_back(u'\r');
        out.push_back(c);
    }
    r.set_text(std::move(out));
}

void remove_cr(Args a, Variant& r, CallOutcome&) {
    r.set_text(without(a[0].text(), [](const char16_t* p, int32_t i) { return p[i] == u'\r'; }));
}

// The ASCII start is mapped while copying, the rest by the system.
template <bool Upper>
void to_case(Args a, Variant& r, CallOutcome&) {
    const WString& t = a[0].text();
    int32_t n = t.length();
    WString mapped = WString::of_length(n);
    char16_t* d = mapped.mutable_data();
    int32_t done = ascii_case_copy(t.c_str(), d, n, Upper);
    // The system mapping is given only the destination, so it works in place and relies on
    // ascii_case_copy having copied the unmapped rest there too.
    if (done < n) (Upper ? platform::upper_case : platform::lower_case)(d + done, n - done);
    r.set_text(std::move(mapped));
}

void char_count(Args a, Variant& r, CallOutcome&) { set_int(r, a[0].text().length()); }

void strip_whitespace(Args a, Variant& r, CallOutcome&) {
    const WString& t = a[0].text();
    int32_t flags = int32_of(a[1]);
    // Removing all white space applies only when the value is exactly 8. Otherwise the bits
    // combine: 1 trims the start, 2 the end, 4 shortens inner runs, and 7 does all three.
    if (flags == 8) {
        r.set_text(without(t, [](const char16_t* p, int32_t i) { return is_white(p[i]); }));
        return;
    }
    const char16_t* p = t.c_str();
    int32_t begin = 0, end = t.length();
    if (flags & 1)
        while (begin < end && is_white(p[begin])) ++begin;
    // The bound is `begin`, not 0: when the first loop has consumed a text of nothing but white
    // space, this one stops at once and the length stays 0.
    if (flags & 2)
        while (end > begin && is_white(p[end - 1])) --end;
    WString kept = t.substr(begin, end - begin);
    // This runs after the trimming, so runs at an untrimmed end are shortened too. The test i > 0
    // keeps the look at the previous unit inside the text.
    if (flags & 4)  // each run of white space keeps its first unit
        kept = without(kept, [](const char16_t* p, int32_t i) { return i > 0 && is_white(p[i]) && is_white(p[i - 1]); });
    r.set_text(std::move(kept));
}

// ---- substrings ----

void left_part(Args a, Variant& r, CallOutcome&) {
    int32_t n = int32_of(a[1]);
    r.set_text(n < 0 ? WString() : a[0].text().substr(0, n));
}

void right_part(Args a, Variant& r, CallOutcome&) {
    const WString& t = a[0].text();
    int32_t n = int32_of(a[1]);
    // The count is capped at the length so the start cannot be negative: asking for 5 units of a
    // 3-unit text starts at 0 and returns it all.
    r.set_text(n < 0 ? WString() : t.substr(t.length() - std::min(n, t.length())));
}

void middle_part(Args a, Variant& r, CallOutcome&) {
    const WString& t = a[0].text();
    int32_t start = int32_of(a[1]), count = int_arg(a, 2, -1);
    // Positions count from 1. A start outside the text gives the empty text and no error value.
    if (start < 1 || start - 1 > t.length()) { r.set_text(WString()); return; }
    r.set_text(t.substr(start - 1, count < 0 ? WString::npos : count));
}

void drop_left(Args a, Variant& r, CallOutcome&) {
    const WString& t = a[0].text();
    // A negative count drops nothing and one beyond the length drops everything, unlike left_part,
    // where a negative count gives the empty text.
    r.set_text(t.substr(std::clamp(int32_of(a[1]), 0, t.length())));
}

void drop_right(Args a, Variant& r, CallOutcome&) {
    const WString& t = a[0].text();
    // Dropping 2 units from "hello" keeps substr(0, 3), "hel"; the clamp keeps that length between
    // 0 and the full one.
    r.set_text(t.substr(0, t.length() - std::clamp(int32_of(a[1]), 0, t.length())));
}

// ---- comparing and searching ----

void compare_with_mode(Args a, Variant& r, CallOutcome&) {
    const WString& x = a[0].text();
    const WString& y = a[1].text();
    switch (compare_mode(int_arg(a, 2, 0))) {
        case CM_LOCALE: set_int(r, compare_texts(x, y, TextCompareMode::UserLocale)); return;
        case CM_ENGLISH: set_int(r, compare_texts(x, y, TextCompareMode::EnglishUS)); return;
        case CM_FOLD_AZ: set_int(r, compare_texts(x, y, TextCompareMode::Ordinal)); return;
        case CM_EXACT: {
            int32_t n = std::max(x.length(), y.length());  // the shorter text's terminator takes part
            for (int32_t i = 0; i < n; ++i) {
                // The order is by unit value, not alphabetical: "Z" (90) sorts before "a" (97) and
                // gives -1.
                if (x[i] != y[i]) { set_int(r, x[i] < y[i] ? -1 : 1); return; }
            }
            set_int(r, 0);
            return;
        }
    }
}

void find_position(Args a, Variant& r, CallOutcome& out) {
    const WString& t = a[0].text();
    const WString& search = a[1].text();
    int32_t occurrence = int_arg(a, 3, 1);
    bool hasStart = a.size() > 4, hasCount = a.size() > 5;
    int32_t start = int_arg(a, 4, 1), count = int_arg(a, 5, 1);
    // The result is 0 from the start, so each early return below already reports that nothing was
    // found.
    set_int(r, 0);
    if (occurrence == 0 || start < 1 || count < 1) { out.error = 1; return; }
    // An empty text or search is simply not found, without an error value. The return also keeps
    // an empty search from Finder, whose scans could not advance with it.
    if (search.empty() || t.empty()) return;
    Finder f{t.c_str(), search, compare_mode(int_arg(a, 2, 0))};
    int32_t L = t.length(), m = search.length(), at;
    if (occurrence > 0) {
        int32_t from = start - 1;
        // Searching forward, the count is the window that must hold the whole match: start 3 and
        // count 4 cover units 2 to 5. The sum is made in 64 bits because start and count may both
        // be near the int32 limit.
        int32_t limit = hasCount ? int32_t(std::min<int64_t>(L, int64_t(from) + count)) : L;
        at = from < L ? f.forward(from, limit, occurrence) : -1;
    } else {
        // A start inside the text is the last code unit a match may cover.
        int32_t last = hasStart && start <= L ? start - m : L - m;
        // Searching backward, the count is the number of start positions tried: last = 7 and count
        // 3 give stop = 5, so 7, 6 and 5 are tried.
        int32_t stop = hasCount ? int32_t(std::max<int64_t>(0, int64_t(last) - count + 1)) : 0;
        // INT32_MIN has no positive counterpart in 32 bits, so INT32_MAX stands in for it. `last`
        // is negative when the search does not fit.
        at = last >= 0 ? f.backward(last, stop, occurrence == INT32_MIN ? INT32_MAX : -occurrence) : -1;
    }
    // Adding 1 turns a position from 0 into one from 1 and also turns -1, no match, into 0.
    set_int(r, at + 1);
}

void substitute(Args a, Variant& r, CallOutcome& out) {
    const WString& t = a[0].text();
    const WString& rep = a[2].text();
    int32_t L = t.length();
    if (a[1].is_number()) {  // overwrite at a position
        int64_t p = a[1].to_int64();
        // The replacement must fit inside the text, as the length does not change: with 5 units
        // and a 2-unit replacement, p may be 1 to 4. A replacement longer than the text makes the
        // right side negative, so each p is refused.
        if (p < 1 || p - 1 > int64_t(L) - rep.length()) { r.set_text(WString()); out.error = 1; return; }
        WString text = t;
        std::memcpy(text.mutable_data(int32_t(p - 1)), rep.c_str(), size_t(rep.length()) * sizeof(char16_t));
        r.set_text(std::move(text));
        out.set_extended(1);
        return;
    }
    const WString& search = a[1].text();
    if (search.empty()) { r.set_text(WString()); out.error = 1; return; }
    int32_t count = int_arg(a, 3, 0);
    // The fifth argument is only a switch between exact and locale comparison; it does not take
    // the mode numbers of compare_mode.
    Finder f{t.c_str(), search, int_arg(a, 4, 0) ? CM_EXACT : CM_LOCALE};
    int32_t m = search.length(), p = 0, limit = count;
    if (count < 0) {  // the last -count occurrences; all of them when there are fewer
        limit = count == INT32_MIN ? INT32_MAX : -count;
        // The backward scan only locates where to begin; the replacing still runs forward from
        // there. For "a-b-c-d", "-" and count -2 it passes 5 and stops at 3, and the forward scan
        // then takes 3 and 5. With too few matches the -1 becomes 0, the start of the text.
        p = std::max(0, f.backward(L - m, 0, limit));
    }
    // Matches are gathered in batches and each batch is written in one step; the first batch
    // sizes the result, so a text with few matches is built in one allocation and one with
    // many grows geometrically.
    constexpr int32_t kBatch = 64;
    int32_t found[kBatch];
    // `pending` counts matches found but not yet written, `made` all matches so far, and `copied`
    // the units of the source already dealt with. Between flushes `built` holds the result for
    // exactly the first `copied` units.
    int32_t pending = 0, copied = 0, made = 0;
    const int32_t n = rep.length();
    WString built;
    auto flush = [&](bool last) {  // with matches pending; the last step writes the rest of the text too
        int32_t at = built.length();
        int64_t grow = int64_t(pending) * (n - m);
        // Source units still to be covered plus the change in length. Replacing "-" by "+=" in
        // "a-b-c" in one last step gives 0 + 5 - 0 + 2 = 7 units. If more text follows, the step
        // ends just behind the last pending match.
        int64_t size = at + (last ? L : int64_t(found[pending - 1]) + m) - copied + grow;
        // These are equal only in the first flush, when `built` is still empty and can be replaced
        // without losing anything.
        if (made == pending) {  // room for the result when no match follows
            int64_t whole = L + grow;
            // The size is tested in 64 bits before the cast, because many matches with a long
            // replacement can exceed an int32.
            if (whole > detail::kMaxCapacity) throw std::bad_alloc();
            built = WString::of_length(int32_t(whole));
        }
        if (size > detail::kMaxCapacity) throw std::bad_alloc();
        built.resize(int32_t(size));
        // The pointer is taken after the resize, which may move the storage.
        char16_t* d = built.mutable_data(at);
        const char16_t *text = t.c_str(), *with = rep.c_str();
        int32_t from = copied;
        for (int32_t i = 0; i < pending; ++i) {
            d = put_units(d, text + from, found[i] - from);
            d = put_units(d, with, n);
            from = found[i] + m;
        }
        if (last) put_units(d, text + from, L - from);
        copied = from;
        pending = 0;
    };
    while (limit == 0 || made < limit) {
        // The room is bounded by the batch array and by the replacements still allowed; a limit of
        // 0 means no limit.
        int32_t room = limit == 0 ? kBatch - pending : std::min(kBatch - pending, limit - made);
        int32_t got = f.collect(p, L, found + pending, room);
        if (got == 0) break;
        pending += got;
        made += got;
        p = found[pending - 1] + m;
        if (got < room) break;  // the scan reached the end
        // Whether more matches follow is not yet known, so the rest of the text is left unwritten.
        // With exactly 64 matches the next scan finds none, and the append after the loop adds the
        // tail.
        if (pending == kBatch) flush(false);
    }
    if (made) {
        if (pending) flush(true);
        else built.append(t.c_str() + copied, L - copied);
        r.set_text(std::move(built));
    } else {
        r.set_text(t);
    }
    out.set_extended(made);
}

void split_delimited(Args a, Variant& r, CallOutcome& out) {
    const WString& t = a[0].text();
    const WString& delims = a[1].text();
    int32_t flags = int_arg(a, 2, 0);
    // Bit 1 makes the delimiter text one whole delimiter instead of a set of single units; bit 2
    // leaves out the leading count element.
    bool whole = flags & 1, counted = !(flags & 2);
    const int32_t lead = counted ? 1 : 0;
    auto finish = [&](const std::vector<WString>& parts) {
        ArrayBlock& list = make_list(r, int32_t(parts.size()) + lead);
        if (counted) list.element(0).set_int32(int32_t(parts.size()));
        for (size_t i = 0; i < parts.size(); ++i) list.element(int32_t(i) + lead).set_text(parts[i]);
    };
    // With the count element wanted, only 0 and 1 are valid flags; 4, for example, returns the
    // whole text as a single part with error 2.
    if (flags != 0 && flags != 1 && counted) { finish({t}); out.error = 2; return; }
    std::vector<WString> parts;
    if (delims.empty()) {
        check_element_count(int64_t(t.length()) + lead);
        // The split is by code unit, so a character made of a surrogate pair ends up in two parts.
        for (int32_t i = 0; i < t.length(); ++i) parts.push_back(t.substr(i, 1));
        finish(parts);
        return;
    }
    const char16_t* p = t.c_str();
    int32_t L = t.length(), m = whole ? delims.length() : 1, from = 0;
    // The next delimiter at or after i: its position, or -1.
    auto next = [&](int32_t i) -> int32_t {
        for (; i + m <= L; ++i) {
            bool hit = whole ? std::memcmp(p + i, delims.c_str(), size_t(m) * sizeof(char16_t)) == 0
                             : delims.view().find(p[i]) != std::u16string_view::npos;
            if (hit) return i;
        }
        return -1;
    };
    // Adjacent delimiters are not merged: "a,,b" gives "a", an empty part and "b".
    for (int32_t at; (at = next(from)) >= 0; from = at + m) {
        check_element_count(int64_t(parts.size()) + 2 + lead);  // this part, the last one, the count
        parts.push_back(t.substr(from, at - from));
    }
    // No delimiter was found: the list still holds the whole text as its one part, and error 1
    // marks the case.
    if (parts.empty()) { finish({t}); out.error = 1; return; }
    // The text after the last delimiter is a part even when it is empty, so "a," gives two parts.
    parts.push_back(t.substr(from));
    finish(parts);
}

// ---- tests of every code unit ----

template <platform::CharClass K>
void all_in(Args a, Variant& r, CallOutcome&) {
    const WString& t = a[0].text();
    set_int(r, platform::all_in_class(K, t.c_str(), t.length()) ? 1 : 0);
}

template <bool (*Test)(char16_t)>
void all_units(Args a, Variant& r, CallOutcome&) {
    const WString& t = a[0].text();
    // all_of holds for an empty range, so the empty text is excluded explicitly and gives 0.
    set_int(r, !t.empty() && std::all_of(t.begin(), t.end(), Test) ? 1 : 0);
}

bool is_ascii(char16_t c) { return c < 0x80; }

// Skips an optional sign and the decimal digits from i; returns the first other position.
int32_t skip_sign_digits(const WString& t, int32_t i) {
    // At the end of the text, index i reads the terminator, which is no sign, so an empty text
    // needs no separate test.
    if (t[i] == u'+' || t[i] == u'-') ++i;
    while (i < t.length() && is_decimal(t[i])) ++i;
    return i;
}

void looks_integer(Args a, Variant& r, CallOutcome&) {
    const WString& t = a[0].text();
    int32_t digitsFrom = t[0] == u'+' || t[0] == u'-' ? 1 : 0;
    // The length test demands at least one digit: "+" has length 1 with digitsFrom 1 and fails.
    // "12a" fails because the scan stops at 2 of 3.
    set_int(r, t.length() > digitsFrom && skip_sign_digits(t, 0) == t.length() ? 1 : 0);
}

void looks_float(Args a, Variant& r, CallOutcome&) {
    const WString& t = a[0].text();
    int32_t i = skip_sign_digits(t, 0);
    // A decimal point is required, so "12" is not accepted here, though looks_integer accepts it.
    bool ok = t[i] == u'.' && i < t.length();
    int32_t digitsBefore = i - (t[0] == u'+' || t[0] == u'-' ? 1 : 0);
    if (ok) {
        int32_t j = i + 1;
        while (j < t.length() && is_decimal(t[j])) ++j;
        // One digit on either side of the point is enough: "5." and "-.5" pass, while "." and "-."
        // fail. Nothing may follow the last digits, so an exponent fails as well.
        ok = j == t.length() && (digitsBefore > 0 || j > i + 1);
    }
    set_int(r, ok ? 1 : 0);
}

void format_values(Args a, Variant& r, CallOutcome&) { r.set_text(format_with_values(a[0].text(), a.subspan(1))); }

// Rows are found by role, or by the index text_bindings generates, so their order carries no
// meaning. The table is constexpr because each row is a template argument of its handler.
constexpr TextBinding kStringOperations[] = {
    {BuiltinRole::string_first_ansi_code, first_ansi_code},
    {BuiltinRole::string_first_code_unit, first_code_unit},
    {BuiltinRole::binary_byte_length, binary_length},
    {BuiltinRole::binary_middle_bytes, binary_middle},
    {BuiltinRole::binary_decode_text, binary_to_text},
    {BuiltinRole::string_from_ansi_code, from_ansi_code},
    {BuiltinRole::string_from_code_unit, from_code_unit},
    {BuiltinRole::value_as_text, as_text},
    {BuiltinRole::string_lf_to_crlf, lf_to_crlf},
    {BuiltinRole::string_compare_mode, compare_with_mode},
    {BuiltinRole::string_format_values, format_values},
    {BuiltinRole::string_from_code_array, from_code_array},
    {BuiltinRole::string_find_position, find_position},
    {BuiltinRole::string_all_letters, all_in<platform::CharClass::Letter>},
    {BuiltinRole::string_all_letters_digits, all_in<platform::CharClass::LetterOrDigit>},
    {BuiltinRole::string_all_ascii, all_units<is_ascii>},
    {BuiltinRole::string_all_digits, all_in<platform::CharClass::Digit>},
    {BuiltinRole::string_looks_float, looks_float},
    {BuiltinRole::string_looks_integer, looks_integer},
    {BuiltinRole::string_all_lower, all_in<platform::CharClass::Lower>},
    {BuiltinRole::string_all_whitespace, all_units<is_white>},
    {BuiltinRole::string_all_upper, all_in<platform::CharClass::Upper>},
    {BuiltinRole::string_all_hex_digits, all_in<platform::CharClass::HexDigit>},
    {BuiltinRole::string_left_part, left_part},
    {BuiltinRole::string_char_count, char_count},
    {BuiltinRole::string_to_lower, to_case<false>},
    {BuiltinRole::string_middle_part, middle_part},
    {BuiltinRole::string_substitute, substitute},
    {BuiltinRole::string_right_part, right_part},
    {BuiltinRole::string_split_delimited, split_delimited},
    {BuiltinRole::string_remove_cr, remove_cr},
    {BuiltinRole::string_strip_whitespace, strip_whitespace},
    {BuiltinRole::string_to_code_array, to_code_array},
    {BuiltinRole::string_to_binary, text_to_binary},
    {BuiltinRole::string_drop_left, drop_left},
    {BuiltinRole::string_drop_right, drop_right},
    {BuiltinRole::string_to_upper, to_case<true>},
};

}  // namespace

std::span<const TextBinding> string_operations() { return kStringOperations; }

void install_strings_builtins() {
    static constexpr auto bindings =
        text_bindings<kStringOperations>(std::make_index_sequence<std::size(kStringOperations)>());
    install_builtins(BuiltinGroup::strings, bindings);
}

}  // namespace wisp
