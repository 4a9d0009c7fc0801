// Built-ins of bit operations on 32-bit integers and of explicit conversions between kinds.
#include <cstdint>

#include "builtins/api.h"
#include "builtins/numeric/numeric_parts.h"
#include "frontend/keywords.h"
#include "platform/system_info.h"

namespace wisp {

namespace {

// Combines, shifts and rotates bits and converts script values to integers, hexadecimal text,
// handles and binary data. The handlers read args, write result and return kBuiltinDone even on
// failure, so a script learns of a failure from the call error. fail stores a fallback value and
// sets that error in one step; handlers that still have a useful result set the error themselves.
// Left shifts work on uint32_t, where bits pushed out at the top are simply lost.
int32_t fail(ScriptRunner& runner, Variant& result, const Variant& failureValue) {
    result = failureValue;
    set_call_error(runner, 1);
    return kBuiltinDone;
}

// ---- bits ----

enum class BitOp { And, Or, Xor };

template <BitOp Op>
int32_t bits_combine(ScriptRunner&, std::span<Variant> args, Variant& result) {
    uint32_t v = uint32_t(args[0].to_int32());
    // The first argument is the starting value, so a single argument comes back as its own 32-bit
    // integer. For 12 and 10 the results are 8 (And), 14 (Or) and 6 (Xor).
    for (size_t i = 1; i < args.size(); ++i) {
        uint32_t x = uint32_t(args[i].to_int32());
        v = Op == BitOp::And ? v & x : Op == BitOp::Or ? v | x : v ^ x;
    }
    result.set_int32(int32_t(v));
    return kBuiltinDone;
}

int32_t bits_complement(ScriptRunner&, std::span<Variant> args, Variant& result) {
    // Equals -x - 1, so 5 gives -6.
    result.set_int32(~args[0].to_int32());
    return kBuiltinDone;
}

// n >= 0 shifts right arithmetically, n < 0 left by -n; counts are taken modulo 32.
int32_t bits_shift(ScriptRunner&, std::span<Variant> args, Variant& result) {
    int32_t v = args[0].to_int32();
    // Held in 64 bits because -n would overflow an int32_t for the smallest count, -2147483648.
    int64_t n = args[1].to_int32();
    // The sign is kept: -8 shifted by 1 gives -4. A count of 33 shifts by 1.
    if (n >= 0) result.set_int32(v >> (n % 32));
    else result.set_int32(int32_t(uint32_t(v) << (-n % 32)));
    return kBuiltinDone;
}

// The rotation width from its size argument: 8, 16 or 32; 0 for an unknown letter.
int32_t rotation_width(std::span<Variant> args) {
    if (args.size() < 3) return 16;
    const Variant& size = args[2];
    // The Default keyword is tested before the value is read as text, so it selects 16 bits
    // whatever its text is.
    if (const KeywordValue* k = size.keyword(); k && k->keyword == KW_DEFAULT) return 16;
    const WString& text = size.text();
    if (text.empty()) return 16;
    // Only the first letter counts, in either case.
    switch (text[0]) {
        case u'B': case u'b': return 8;
        case u'W': case u'w': return 16;
        case u'D': case u'd': return 32;
        default: return 0;
    }
}

// Rotates the low 8, 16 or 32 bits left by n (negative n rotates right); higher bits stay.
int32_t bits_rotate(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    int32_t width = rotation_width(args);
    // Must come before the modulo below, which would otherwise divide by zero.
    if (width == 0) return fail(runner, result, Variant::from_int32(0));
    uint32_t v = uint32_t(args[0].to_int32());
    int32_t n = args[1].to_int32() % width;
    // The remainder keeps the sign of n, so a right rotation becomes the matching left one: -1 at
    // width 8 turns into 7.
    if (n < 0) n += width;
    // Shifting 1u by 32 is undefined, so the full mask is written out.
    uint32_t mask = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    uint32_t low = v & mask;
    // n == 0 is set apart because low >> (width - n) would shift by 32 at full width. For 0x1281
    // rotated by 1 at width 8, low is 0x81, rotated is 0x03 and the result is 0x1203.
    uint32_t rotated = n == 0 ? low : ((low << n) | (low >> (width - n))) & mask;
    result.set_int32(int32_t((v & ~mask) | rotated));
    return kBuiltinDone;
}

// ---- numbers ----

int32_t number_to_integer(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    const Variant& x = args[0];
    switch (x.kind()) {
        case VariantKind::Int32:
        case VariantKind::Int64: result = x; break;
        case VariantKind::Binary:
            // Up to four bytes are read with the lowest byte first: the bytes 01 02 give 0x0201 =
            // 513, no bytes give 0, and four FF bytes give -1.
            if (x.binary()->size() <= 4) {
                uint32_t v = 0;
                for (uint32_t i = x.binary()->size(); i-- > 0;) v = (v << 8) | x.binary()->bytes()[i];
                result.set_int32(int32_t(v));
            } else {
                result.set_int64(x.to_int64());
            }
            break;
        case VariantKind::Double:
        // The result is a 64-bit integer even when the value would fit in 32 bits, unlike in
        // number_from_text.
        case VariantKind::String: result.set_int64(x.to_int64()); break;
        default: return fail(runner, result, Variant::from_int32(0));
    }
    return kBuiltinDone;
}

// A single point anywhere in the text is enough, so number_from_text turns "1.0" into a Double and
// not into the integer 1.
bool has_decimal_point(const WString& text) {
    for (int32_t i = 0; i < text.length(); ++i)
        if (text[i] == u'.') return true;
    return false;
}

// Numbers stay; a text with a decimal point gives a Double, else the smallest integer kind.
int32_t number_from_text(ScriptRunner&, std::span<Variant> args, Variant& result) {
    const Variant& x = args[0];
    if (x.is_number()) {
        result = x;
    } else if (has_decimal_point(x.text())) {
        result.set_double(x.to_double());
    } else {
        int64_t v = x.to_int64();
        // 2147483647 still gives an Int32, 2147483648 an Int64.
        if (v >= INT32_MIN && v <= INT32_MAX) result.set_int32(int32_t(v));
        else result.set_int64(v);
    }
    return kBuiltinDone;
}

// Returns -1 for a character that is no hexadecimal digit, which the parser takes as a failure.
int hex_digit_value(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Up to eight hexadecimal digits without a prefix; the empty text reads as 0.
int32_t number_parse_hex_text(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    const WString& text = args[0].text();
    // Eight digits of four bits fill v exactly; with a ninth, the first would be shifted out.
    if (text.length() > 8) return fail(runner, result, Variant::from_int32(0));
    uint32_t v = 0;
    for (int32_t i = 0; i < text.length(); ++i) {
        int d = hex_digit_value(text[i]);
        if (d < 0) return fail(runner, result, Variant::from_int32(0));
        v = (v << 4) | uint32_t(d);
    }
    // The bits are taken as a signed number, so "FFFFFFFF" gives -1.
    result.set_int32(int32_t(v));
    return kBuiltinDone;
}

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";
constexpr int32_t kMaxHexDigits = 8;

// A Binary gives its byte digits; other values exactly `digits` digits of their 32 bits.
int32_t number_to_hex_text(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    const Variant& value = args[0];
    if (value.binary()) {
        const WString& text = value.text();
        // Drops the two characters in front of the byte digits; an empty text has nothing to drop.
        result.set_text(text.empty() ? WString() : text.substr(2));
        return kBuiltinDone;
    }
    int32_t digits = args.size() > 1 ? args[1].to_int32() : kMaxHexDigits;
    // Also protects the buffer below, which has room for kMaxHexDigits characters.
    if (digits > kMaxHexDigits) return fail(runner, result, Variant::from_text(WString()));
    uint32_t v = uint32_t(value.to_int32());
    if (digits <= 0) {
        result.set_text(WString());
        // With no digits to write, any value other than 0 is lost, and error 1 says so.
        if (v != 0) set_call_error(runner, 1);
        return kBuiltinDone;
    }
    char16_t out[kMaxHexDigits];
    // Takes the digits from the highest to the lowest. For 0x1AB and two digits the shifts are 4
    // and 0, which gives "AB".
    for (int32_t i = 0; i < digits; ++i) out[i] = kHexDigits[(v >> (4 * (digits - 1 - i))) & 0xF];
    result.set_text(out, digits);
    // Error 1 reports digits that were cut off while the text is still returned: 0x1AB >> 8 leaves
    // 1. The first test avoids a shift by 32, which is undefined.
    if (digits < kMaxHexDigits && (v >> (4 * digits)) != 0) set_call_error(runner, 1);
    return kBuiltinDone;
}

// ---- handles and bytes ----

int32_t value_to_handle(ScriptRunner&, std::span<Variant> args, Variant& result) {
    result.set_handle(args[0].to_handle());
    return kBuiltinDone;
}

int32_t value_to_window_handle(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    uint32_t h = args[0].to_handle();
    bool live = platform::is_window(h);
    // A value that names no window gives a zero handle, so the result is a handle in both cases.
    result.set_handle(live ? h : 0);
    if (!live) set_call_error(runner, 1);
    return kBuiltinDone;
}

int32_t value_to_binary(ScriptRunner&, std::span<Variant> args, Variant& result) {
    result = args[0];
    // The conversion is called on result after the assignment, not on the argument itself.
    result.make_binary();
    return kBuiltinDone;
}

}  // namespace

void install_conversion_builtins() {
    // The three bit operations are instances of one template, so a change in bits_combine affects
    // all of them.
    static constexpr BuiltinBinding kBindings[] = {
        {BuiltinRole::bits_and, bits_combine<BitOp::And>},
        {BuiltinRole::bits_or, bits_combine<BitOp::Or>},
        {BuiltinRole::bits_xor, bits_combine<BitOp::Xor>},
        {BuiltinRole::bits_complement, bits_complement},
        {BuiltinRole::bits_shift, bits_shift},
        {BuiltinRole::bits_rotate, bits_rotate},
        {BuiltinRole::number_to_integer, number_to_integer},
        {BuiltinRole::number_from_text, number_from_text},
        {BuiltinRole::number_parse_hex_text, number_parse_hex_text},
        {BuiltinRole::number_to_hex_text, number_to_hex_text},
        {BuiltinRole::value_to_handle, value_to_handle},
        {BuiltinRole::value_to_window_handle, value_to_window_handle},
        {BuiltinRole::value_to_binary, value_to_binary},
    };
    install_builtins(BuiltinGroup::numeric, kBindings);
}

}  // namespace wisp
