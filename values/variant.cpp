// Variant: ownership, conversions, text forms, byte forms and the comparison primitives.
#include "values/variant.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/platform.h"
#include "values/array_block.h"
#include "values/text_compare.h"

namespace wisp {

// ---- hooks for the Windows-only record kinds ----

namespace {
// Both tables start with all hooks null, so values of these kinds can exist before anything is
// installed; that is why each use tests the pointer before calling it.
ForeignKindOps g_com_ops{};
ForeignKindOps g_structure_ops{};

ForeignKindOps& foreign_ops(VariantKind k) { return k == VariantKind::ComVariant ? g_com_ops : g_structure_ops; }
}  // namespace

// Other kinds are ignored. The table is copied, so `ops` need not outlive the call. Install before
// any record exists: values look the hooks up at the time of use, so a record made under one table
// would be released by its successor.
void install_foreign_kind(VariantKind kind, const ForeignKindOps& ops) {
    if (kind == VariantKind::ComVariant || kind == VariantKind::Structure) foreign_ops(kind) = ops;
}

// ---- ownership ----

void Variant::release() {
    switch (kind_) {
        case VariantKind::Array: ArrayBlock::release(payload_.array); break;
        case VariantKind::Keyword: delete payload_.keyword; break;
        case VariantKind::Binary: BinaryBlock::destroy(payload_.binary); break;
        case VariantKind::ComVariant:
        case VariantKind::Structure:
            // A null record is legal here: set_foreign() accepts one and a failed copy leaves one.
            if (payload_.pointer && foreign_ops(kind_).release) foreign_ops(kind_).release(payload_.pointer);
            break;
        default: break;
    }
    kind_ = VariantKind::Int32;
    payload_.i64 = 0;
    text_ = WString();
}


// Valid only for an Array. The result carries one share already counted for `target`, which the
// caller must store without retaining again.
ArrayBlock* Variant::shared_array_for(const Variant* target) const {
    // A share stored into the array's own store would make the array contain itself.
    return payload_.array->holds_slot(target) ? payload_.array->clone() : payload_.array->retain();
}

// Runs only from the copy constructor, so it overwrites the payload without releasing anything.
// Calling it on a Variant that owns a record would leak that record. A text cache in `o` is not
// taken along; the copy builds its own when asked.
void Variant::copy_from(const Variant& o) {
    kind_ = o.kind_;
    payload_.i64 = 0;
    switch (o.kind_) {
        case VariantKind::String: text_ = o.text_; break;
        case VariantKind::Array: payload_.array = o.shared_array_for(this); break;
        case VariantKind::Keyword: payload_.keyword = new KeywordValue(*o.payload_.keyword); break;
        case VariantKind::Binary:
            payload_.binary = BinaryBlock::create(o.payload_.binary->bytes(), o.payload_.binary->size());
            break;
        case VariantKind::ComVariant:
        case VariantKind::Structure: {
            const ForeignKindOps& ops = foreign_ops(o.kind_);
            // A failed copy keeps the kind with a null record, which release(), byte_length() and
            // equal() each test for.
            payload_.pointer = o.payload_.pointer && ops.copy ? ops.copy(o.payload_.pointer) : nullptr;
            break;
        }
        default: payload_ = o.payload_; break;
    }
}

void Variant::assign_slow(const Variant& o) {
    if (this == &o) return;
    if (is_plain() && o.is_plain()) {  // numbers, bools, handles, references: no ownership
        // The cached text belongs to the old number; left in place, text() would go on returning
        // it because it rebuilds only an empty cache.
        text_.clear();
        payload_ = o.payload_;
        kind_ = o.kind_;
        return;
    }
    if (o.kind_ == VariantKind::String && kind_ == VariantKind::String) {
        text_ = o.text_;  // shares the buffer
        return;
    }
    if (o.kind_ == VariantKind::Array) {
        // The share is taken before set_array() lets go of the old store. If both Variants share
        // one store, its count therefore rises before it falls and cannot touch zero in between.
        set_array(o.shared_array_for(this));
        return;
    }
    Variant copy(o);  // o may live inside what this Variant owns (an array element)
    *this = std::move(copy);
}

// For an element moved over the array that holds it, `old` first takes the array, the element is
// then moved out, and the array dies with `old` on return. The inner assignment does not come back
// here, since this Variant no longer has a record and `o` is another object.
Variant& Variant::move_from(Variant& o) noexcept {
    if (this == &o) return *this;
    Variant old(std::move(*this));  // released after the move, in case o lives inside it
    return *this = std::move(o);
}

void Variant::set_keyword(int32_t keyword, int32_t number, const WString& text) {
    // Built before replace() because `text` may refer to this Variant's own text or to the text of
    // the keyword it holds, both of which replace() drops.
    auto* k = new KeywordValue{keyword, number, text};
    replace(VariantKind::Keyword);
    payload_.i64 = 0;
    payload_.keyword = k;
}

void Variant::set_default_keyword() { set_keyword(kDefaultKeywordId, -1, WString(kDefaultKeywordText)); }

void Variant::set_binary(const void* bytes, uint32_t size) {
    BinaryBlock* b = BinaryBlock::create(bytes, size);  // before replace: bytes may be ours
    replace(VariantKind::Binary);
    payload_.i64 = 0;
    payload_.binary = b;
}

void Variant::set_array(ArrayBlock* block) {
    // The previous value is parked in a local and destroyed on return, when the new store is
    // already in place, so the destructors of old elements never run while this Variant is half
    // changed.
    Variant old(std::move(*this));
    kind_ = VariantKind::Array;
    payload_.i64 = 0;
    payload_.array = block;
}

void Variant::set_foreign(VariantKind kind, void* record) {
    Variant old(std::move(*this));
    // Any kind other than ComVariant is stored as Structure, matching how foreign_ops() picks its
    // table.
    kind_ = kind == VariantKind::ComVariant ? VariantKind::ComVariant : VariantKind::Structure;
    payload_.i64 = 0;
    payload_.pointer = record;
}

// ---- reading texts as numbers ----

namespace {
// The prefix must be the very first characters. " 0x10" and "-0x10" are therefore read as decimal,
// stop at the x and give 0.
bool has_hex_prefix(const char16_t* s, int32_t n) { return n >= 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X'); }

int hex_digit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// The digits after the prefix; 0 for none, too many or any other character.
uint64_t read_hex(const char16_t* s, int32_t n, int32_t max_digits) {
    int32_t digits = n - 2;
    // Leading zeros count as digits: with a limit of 8, "0x000000001" has nine and reads 0.
    // Callers pass at most 16, which keeps the shift below within 64 bits.
    if (digits <= 0 || digits > max_digits) return 0;
    uint64_t v = 0;
    for (int32_t i = 2; i < n; ++i) {
        int d = hex_digit(s[i]);
        // One bad character voids the whole number, unlike the decimal reader, which keeps what
        // came before it: "0x1G" gives 0 but "12ab" gives 12.
        if (d < 0) return 0;
        v = (v << 4) | uint64_t(d);
    }
    return v;
}

// Leading blanks, an optional sign and decimal digits, clamped to [-limit - 1, limit].
int64_t read_decimal(const char16_t* s, int32_t n, uint64_t limit) {
    int32_t i = 0;
    while (i < n && is_ascii_space(s[i])) ++i;
    bool negative = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
    uint64_t v = 0;
    // A negative number may have a magnitude one larger, so with limit 2147483647 the text
    // "-2147483648" is read exactly instead of being clamped.
    uint64_t bound = negative ? limit + 1 : limit;
    for (; i < n && s[i] >= u'0' && s[i] <= u'9'; ++i) {
        uint64_t digit = uint64_t(s[i] - u'0');
        // With bound 2147483647 and v 214748364, a next digit 7 gives (bound - 7) / 10 = 214748364
        // and is accepted; an 8 gives 214748363, so v is too large and the result is clamped.
        if (v > (bound - digit) / 10) { v = bound; break; }  // checked before it can wrap
        v = v * 10 + digit;
    }
    // Negated as unsigned because a magnitude of 2^63 has no positive int64_t; the wrapped value
    // converts to the minimum.
    return negative ? int64_t(0 - v) : int64_t(v);
}

bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }
}  // namespace

int32_t text_to_int32(const char16_t* s, int32_t n) {
    // Hexadecimal digits are a bit pattern, decimal ones a quantity: "0xFFFFFFFF" gives -1 while
    // "4294967295" clamps to 2147483647.
    if (has_hex_prefix(s, n)) return int32_t(uint32_t(read_hex(s, n, 8)));
    return int32_t(read_decimal(s, n, 0x7FFFFFFF));
}

int64_t text_to_int64(const char16_t* s, int32_t n) {
    if (has_hex_prefix(s, n)) return int64_t(read_hex(s, n, 16));
    return read_decimal(s, n, 0x7FFFFFFFFFFFFFFFull);
}

// Finds the longest numeric prefix by hand and gives only that to the library parser, so trailing
// characters are ignored. Hexadecimal texts are limited to eight digits and read as unsigned:
// "0xFFFFFFFF" is 4294967295.0 here, though text_to_int32() makes it -1.
double text_to_double(const char16_t* s, int32_t n) {
    if (has_hex_prefix(s, n)) return double(read_hex(s, n, 8));
    int32_t i = 0;
    while (i < n && is_ascii_space(s[i])) ++i;
    bool negative = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
    // The copied range starts after the sign because from_chars rejects a leading plus; the sign
    // is applied at the end. Digits are counted on both sides of the point, so ".5" and "5." are
    // numbers and "." alone is 0.
    int32_t start = i, mantissa_digits = 0;
    while (i < n && is_digit(s[i])) ++i, ++mantissa_digits;
    if (i < n && s[i] == u'.') {
        ++i;
        while (i < n && is_digit(s[i])) ++i, ++mantissa_digits;
    }
    if (mantissa_digits == 0) return 0.0;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        int32_t j = i + 1;
        if (j < n && (s[j] == u'+' || s[j] == u'-')) ++j;
        // The exponent is taken only if a digit follows; otherwise `i` stays before the e, and
        // "1e" or "1e+" reads as 1.
        if (j < n && is_digit(s[j])) {
            while (j < n && is_digit(s[j])) ++j;
            i = j;
        }
    }
    std::string ascii(size_t(i - start), '\0');
    for (int32_t k = start; k < i; ++k) ascii[size_t(k - start)] = char(s[k]);
    double v = 0.0;
    auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v, std::chars_format::general);
    // On a range error from_chars leaves `v` at 0.0 and does not tell overflow from underflow;
    // strtod does, giving infinity for "1e400".
    if (r.ec == std::errc::result_out_of_range) v = std::strtod(ascii.c_str(), nullptr);
    return negative ? -v : v;
}

// ---- numeric conversions of doubles ----

int32_t double_to_int32(double d) {
    // The bounds lie one outside the int32_t range because truncation brings -2147483648.5 back to
    // -2147483648. The test is negated so that NaN, which fails every comparison, also takes the
    // minimum.
    if (!(d > -2147483649.0 && d < 2147483648.0)) return std::numeric_limits<int32_t>::min();
    return int32_t(d);
}

int64_t double_to_int64(double d) {
    if (d == 0.0) return 0;
    // Exactly -2^63 fails this test too, but the value returned for it is the same number. NaN and
    // out-of-range values must leave here, since converting them to int64_t is undefined.
    if (!(d > -9223372036854775808.0 && d < 9223372036854775808.0)) return std::numeric_limits<int64_t>::min();
    int64_t t = int64_t(d);
    double next = d > 0 ? double(t) + 1.0 : double(t) - 1.0;
    int64_t bits_d, bits_next;
    std::memcpy(&bits_d, &d, sizeof d);
    std::memcpy(&bits_next, &next, sizeof next);
    // For non-zero `d`, `next` has the same sign, and the bit patterns of doubles of one sign are
    // ordered like integers, so the difference counts the representable steps between them. 0.29 *
    // 100 is stored one step below 29: `t` is 28, `next` is 29, the distance is 1 and the result
    // is 29, where double_to_int32() gives 28.
    int64_t distance = bits_d > bits_next ? bits_d - bits_next : bits_next - bits_d;
    if (distance <= 10 && next > -9223372036854775808.0 && next < 9223372036854775808.0) return int64_t(next);
    return t;
}

namespace {
// Little-endian value of 1 to `max` bytes of a Binary; 0 otherwise.
uint64_t binary_value(const BinaryBlock* b, uint32_t max) {
    uint32_t n = b->size();
    if (n < 1 || n > max) return 0;
    uint64_t v = 0;
    // Runs from the last byte down so that the first ends up lowest: bytes 01 02 give 0x0201,
    // which is 513.
    for (uint32_t i = n; i-- > 0;) v = (v << 8) | b->bytes()[i];
    return v;
}
}  // namespace

int32_t Variant::to_int32() const {
    switch (kind_) {
        case VariantKind::Int32:
        case VariantKind::Handle: return payload_.i32;
        // Keeps the low 32 bits, so 4294967297 gives 1; a Double of that size gives the int32_t
        // minimum and a text is clamped.
        case VariantKind::Int64: return int32_t(uint32_t(uint64_t(payload_.i64)));
        case VariantKind::Double: return double_to_int32(payload_.f64);
        case VariantKind::String: return text_to_int32(text_.c_str(), text_.length());
        case VariantKind::Bool: return payload_.b;
        case VariantKind::Keyword: return payload_.keyword->number;
        case VariantKind::Binary: return int32_t(uint32_t(binary_value(payload_.binary, 4)));
        default: return 0;
    }
}

int64_t Variant::to_int64() const {
    switch (kind_) {
        case VariantKind::Int32:
        // A Handle is read as signed here, so 0xFFFFFFFF widens to -1.
        case VariantKind::Handle: return payload_.i32;
        case VariantKind::Int64: return payload_.i64;
        case VariantKind::Double: return double_to_int64(payload_.f64);
        case VariantKind::String: return text_to_int64(text_.c_str(), text_.length());
        case VariantKind::Bool: return payload_.b;
        case VariantKind::Binary: return int64_t(binary_value(payload_.binary, 8));
        default: return 0;
    }
}

double Variant::to_double() const {
    switch (kind_) {
        case VariantKind::Int32: return payload_.i32;
        case VariantKind::Int64: return double(payload_.i64);
        case VariantKind::Double: return payload_.f64;
        case VariantKind::String: return text_to_double(text_.c_str(), text_.length());
        case VariantKind::Bool: return payload_.b;
        case VariantKind::Keyword: return payload_.keyword->number;
        default: return 0.0;
    }
}

bool Variant::to_bool() const {
    switch (kind_) {
        case VariantKind::Int32:
        case VariantKind::Handle: return payload_.i32 != 0;
        case VariantKind::Int64: return payload_.i64 != 0;
        case VariantKind::Double: return payload_.f64 != 0.0;
        // Only the empty text is false; "0" and "False" are true. A Binary likewise goes by its
        // size, not its contents.
        case VariantKind::String: return !text_.empty();
        case VariantKind::Bool: return payload_.b != 0;
        case VariantKind::Binary: return payload_.binary->size() != 0;
        default: return false;
    }
}

uint32_t Variant::to_handle() const {
    switch (kind_) {
        case VariantKind::Int32:
        case VariantKind::Int64:
        case VariantKind::Double:
        // Goes through 64 bits because handles above 0x7FFFFFFF do not fit int32_t: a Double
        // 4294967295.0 gives 0xFFFFFFFF, and so does an Int32 -1.
        case VariantKind::String: return uint32_t(uint64_t(to_int64()));
        case VariantKind::Handle: return payload_.u32;
        default: return 0;
    }
}

// ---- text forms ----

WString int64_text(int64_t v) {
    // The longest result, the int64_t minimum, takes 20 characters, so the conversion cannot run
    // out of room.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return from_ascii(std::string_view(buf, size_t(r.ptr - buf)));
}

// 15 significant digits in the shorter of fixed and exponent notation ("%.15g"):
// 1.5, 0.1, 3, 1e+20, 1.23456789012346e-05; non-finite values read inf, -inf and nan.
WString double_text(double d) {
    if (std::isnan(d)) return WString(u"nan");
    if (std::isinf(d)) return WString(d < 0 ? u"-inf" : u"inf");
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15);
    return from_ascii(std::string_view(buf, size_t(r.ptr - buf)));
}

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";
}

// "0x" and eight upper-case hexadecimal digits.
WString handle_text(uint32_t h) {
    char16_t buf[10] = {u'0', u'x'};
    // Highest four bits first: the shift goes from 28 down to 0, so 0x1A becomes 0x0000001A.
    for (int i = 0; i < 8; ++i) buf[2 + i] = char16_t(kHexDigits[(h >> (28 - 4 * i)) & 0xF]);
    return WString(buf, 10);
}

namespace {
WString binary_text(const BinaryBlock* b) {
    uint32_t n = b->size();
    // An empty Binary reads as "" and not as a bare "0x".
    if (n == 0) return WString();
    WString out;
    out.resize(int32_t(2 + 2 * n));
    char16_t* d = out.mutable_data();
    d[0] = u'0';
    d[1] = u'x';
    // Bytes appear in storage order, the reverse of how the integer conversions weigh them: bytes
    // 01 FF give "0x01FF", while to_int32() gives 0xFF01.
    for (uint32_t i = 0; i < n; ++i) {
        d[2 + 2 * i] = char16_t(kHexDigits[b->bytes()[i] >> 4]);
        d[3 + 2 * i] = char16_t(kHexDigits[b->bytes()[i] & 0xF]);
    }
    return out;
}
}  // namespace

// Writes the mutable cache from a const method, so two threads calling text() on the same Variant
// need a lock even though both only read. Must not run for a String, whose text_ is the value;
// text() checks that.
void Variant::make_text() const {
    switch (kind_) {
        case VariantKind::Int32:
        case VariantKind::Int64: text_ = int64_text(to_int64()); break;
        case VariantKind::Double: text_ = double_text(payload_.f64); break;
        case VariantKind::Handle: text_ = handle_text(payload_.u32); break;
        case VariantKind::Bool: text_ = payload_.b ? kTrueText : kFalseText; break;
        case VariantKind::Keyword: text_ = payload_.keyword->text; break;
        case VariantKind::Binary: text_ = binary_text(payload_.binary); break;
        default: break;  // Array, Reference, ComVariant, Structure: ""
    }
}

WString& Variant::mutable_text() {
    if (kind_ != VariantKind::String) {
        // Copied first, because text() returns a reference to text_ and set_text() clears that
        // member before storing the new value.
        WString t = text();
        set_text(std::move(t));
    }
    return text_;
}

// ---- byte forms ----

uint32_t Variant::byte_length() const {
    switch (kind_) {
        case VariantKind::Int32:
        case VariantKind::Handle: return 4;
        case VariantKind::Int64:
        case VariantKind::Double: return 8;
        // Two bytes per code unit plus the terminator, so "abc" counts 8. This is not the size
        // make_binary() would give it, which is 3.
        case VariantKind::String: return 2 * uint32_t(text_.length()) + 2;
        case VariantKind::Bool: return 1;
        case VariantKind::Binary: return payload_.binary->size();
        case VariantKind::Structure:
            return payload_.pointer && g_structure_ops.byte_length ? g_structure_ops.byte_length(payload_.pointer) : 0;
        default: return 0;
    }
}

namespace {
void little_endian(uint8_t* out, uint64_t v, int n) {
    // Shifts make the result independent of the machine's byte order.
    for (int i = 0; i < n; ++i) out[i] = uint8_t(v >> (8 * i));
}

// "0x" followed by an even number of hexadecimal digits; the bytes in `out`.
bool read_hex_bytes(const WString& s, BinaryBlock*& out) {
    int32_t n = s.length();
    if (!has_hex_prefix(s.c_str(), n) || (n - 2) % 2 != 0) return false;
    // All digits are checked before the block is allocated, so a refusal has nothing to free and
    // leaves `out` untouched.
    for (int32_t i = 2; i < n; ++i)
        if (hex_digit(s[i]) < 0) return false;
    uint32_t size = uint32_t(n - 2) / 2;
    out = BinaryBlock::create(nullptr, size);
    for (uint32_t i = 0; i < size; ++i)
        out->bytes()[i] = uint8_t(hex_digit(s[int32_t(2 + 2 * i)]) << 4 | hex_digit(s[int32_t(3 + 2 * i)]));
    return true;
}

// The text in the ANSI code page, as many bytes as it has code units.
BinaryBlock* ansi_bytes(const WString& s) {
    uint32_t n = uint32_t(s.length());
    BinaryBlock* b = BinaryBlock::create(nullptr, n);
    if (n) {
        ByteString bytes = platform::encode_code_page(platform::kCodePageAnsi, s.c_str(), s.length());
        // The code page may need more bytes than there are code units, in which case the rest is
        // cut off; if it yields fewer, the tail keeps the zeros from create().
        uint32_t copied = uint32_t(bytes.length()) < n ? uint32_t(bytes.length()) : n;
        std::memcpy(b->bytes(), bytes.c_str(), copied);
    }
    return b;
}
}  // namespace

void Variant::make_binary() {
    if (kind_ == VariantKind::Binary) {
        // The caller may be about to write the bytes, which would leave the cached text out of
        // date.
        drop_text_cache();
        return;
    }
    uint8_t raw[8];
    uint32_t n = 0;
    BinaryBlock* block = nullptr;
    switch (kind_) {
        case VariantKind::Int32:
        case VariantKind::Handle: little_endian(raw, payload_.u32, n = 4); break;
        case VariantKind::Int64: little_endian(raw, uint64_t(payload_.i64), n = 8); break;
        case VariantKind::Double: std::memcpy(raw, &payload_.f64, n = 8); break;
        case VariantKind::Bool: raw[0] = payload_.b, n = 1; break;
        case VariantKind::Keyword: little_endian(raw, uint32_t(payload_.keyword->number), n = 4); break;
        case VariantKind::String:
            // "0x01FF" becomes the two bytes 01 FF; "0x123" has an odd digit count and becomes the
            // five bytes of its characters.
            if (!read_hex_bytes(text_, block)) block = ansi_bytes(text_);
            break;
        default: break;  // Array (released below) and the rest: empty
    }
    if (!block) block = BinaryBlock::create(raw, n);
    // Only now may the old value go: the block was built from text_ or from the keyword record,
    // both of which replace() drops.
    replace(VariantKind::Binary);
    payload_.i64 = 0;
    payload_.binary = block;
}

uint8_t* Variant::binary_bytes() {
    make_binary();
    // The pointer lasts only until the value changes; append_binary() may move the bytes to
    // another block.
    return payload_.binary->bytes();
}

void Variant::append_binary(const void* bytes, uint32_t n) {
    make_binary();
    payload_.binary = BinaryBlock::append(payload_.binary, bytes, n);
}

// ---- comparisons ----

namespace {
// Class of each pair of kinds, left kind by row, right kind by column (kind numbers 1..12).
// 1 int32, 2 int64, 3 double, 4 locale text, 7 handle, 8 automation record, 9 truth,
// 10 keyword identity, 11 bytes, 0 unordered and unequal.
constexpr int8_t kComparisonClass[kVariantKindCount][kVariantKindCount] = {
    //          I32 I64 Dbl Str Arr Ref Hnd Com Bool Kw Bin Sct
    /* I32  */ {1,  2,  3,  3,  0,  0,  7,  0,  9,  10, 11, 0},
    /* I64  */ {2,  2,  3,  3,  0,  0,  7,  0,  9,  10, 11, 0},
    /* Dbl  */ {3,  3,  3,  3,  0,  0,  7,  0,  9,  10, 11, 0},
    /* Str  */ {3,  3,  3,  4,  0,  0,  7,  0,  9,  10, 11, 0},
    /* Arr  */ {0,  0,  0,  0,  0,  0,  0,  0,  0,  10, 0,  0},
    /* Ref  */ {0,  0,  0,  0,  0,  0,  0,  0,  0,  10, 0,  0},
    /* Hnd  */ {7,  7,  7,  7,  0,  0,  7,  0,  9,  10, 11, 0},
    /* Com  */ {0,  0,  0,  0,  0,  0,  0,  8,  0,  10, 0,  0},
    /* Bool */ {9,  9,  9,  9,  0,  0,  9,  0,  9,  10, 11, 0},
    /* Kw   */ {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
    /* Bin  */ {11, 11, 11, 11, 0,  0,  11, 0,  11, 10, 11, 0},
    /* Sct  */ {0,  0,  0,  0,  0,  0,  0,  0,  0,  10, 0,  0},
};

// Values that are not keywords count as identifier 0, so the default keyword, 41, is unequal to
// every number and text.
int32_t keyword_id(const Variant& v) { return v.keyword() ? v.keyword()->keyword : 0; }

bool same_bytes(const BinaryBlock* a, const BinaryBlock* b) {
    return a->size() == b->size() && std::memcmp(a->bytes(), b->bytes(), a->size()) == 0;
}

bool binary_equal(const Variant& a, const Variant& b) {
    if (a.binary() && b.binary()) return same_bytes(a.binary(), b.binary());
    // Converts copies, so the operands keep their kinds. Sizes matter: the bytes 01 00 00 00 equal
    // an Int32 1 but not an Int64 1, which has eight bytes.
    Variant x(a), y(b);
    x.make_binary();
    y.make_binary();
    return same_bytes(x.binary(), y.binary());
}

// equal() reads this many bytes from each ComVariant record, so a record must be at least that
// large. The stored bytes are compared, not anything they point to.
constexpr size_t kAutomationRecordSize = 16;
}  // namespace

int32_t comparison_class(VariantKind a, VariantKind b) {
    // A kind of 0, as in a blank slot, wraps to a huge unsigned index and fails the range test
    // instead of reading outside the table.
    uint32_t i = uint32_t(a) - 1, j = uint32_t(b) - 1;
    return i < kVariantKindCount && j < kVariantKindCount ? kComparisonClass[i][j] : 0;
}

// Truth, keyword, byte and record classes have no order and give false both ways, as does NaN, so
// two values of which neither is less need not be equal.
bool less(const Variant& a, const Variant& b) {
    switch (comparison_class(a.kind(), b.kind())) {
        case 1: return a.to_int32() < b.to_int32();
        case 2: return a.to_int64() < b.to_int64();
        case 3: return a.to_double() < b.to_double();
        case 4: return locale_text_less(a.text(), b.text());
        case 7: return a.to_handle() < b.to_handle();
        default: return false;
    }
}

bool equal(const Variant& a, const Variant& b) {
    switch (comparison_class(a.kind(), b.kind())) {
        case 1: return a.to_int32() == b.to_int32();
        case 2: return a.to_int64() == b.to_int64();
        // A text compared with a number is read as a double, so "abc" equals 0. Int64 loses
        // precision here: 9007199254740993 equals the Double 9007199254740992.
        case 3: return a.to_double() == b.to_double();
        case 4: return locale_text_equal(a.text(), b.text());
        case 7: return a.to_handle() == b.to_handle();
        case 8:
            // A null record equals nothing, not even another null one.
            return a.foreign() && b.foreign() && std::memcmp(a.foreign(), b.foreign(), kAutomationRecordSize) == 0;
        case 9: return a.to_bool() == b.to_bool();
        case 10: return keyword_id(a) == keyword_id(b);
        case 11: return binary_equal(a, b);
        default: return false;
    }
}

// Compares text forms whatever the kinds, without the locale comparison of equal(): Int32 1,
// Double 1.0 and the text "1" all match. Both operands may have their text cache filled as a side
// effect.
bool equal_exact(const Variant& a, const Variant& b) {
    if (a.is(VariantKind::ComVariant) || b.is(VariantKind::ComVariant)) return false;
    return a.text() == b.text();
}

}  // namespace wisp
