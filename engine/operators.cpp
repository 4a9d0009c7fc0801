// The arithmetic, text, comparison and logical operators with their rules for each kind.
#include "engine/operators.h"

#include <cmath>
#include <limits>

namespace wisp {

namespace {

using K = VariantKind;

// Applies a script operator to two Variants and leaves the result in the left one.
// apply_operator_wide settles integer pairs and Int32/Double pairs directly and hands the rest to
// apply_operator, which picks a routine by operator. In the arithmetic routines the kind of the
// left operand largely decides the rule, and some kinds pass through unchanged. Both arguments may
// be the same object, so operands must be read before `left` is written.
bool is_integer_kind(K k) { return k == K::Int32 || k == K::Int64; }

// Kinds left unchanged by arithmetic as a left operand.
bool is_inert(K k) { return k == K::Array || k == K::Reference || k == K::ComVariant || k == K::Structure; }

// Goes through uint64_t because signed overflow is undefined in C++, while unsigned arithmetic
// wraps modulo 2^64.
int64_t wrap_add(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }
int64_t wrap_sub(int64_t a, int64_t b) { return int64_t(uint64_t(a) - uint64_t(b)); }
int64_t wrap_mul(int64_t a, int64_t b) { return int64_t(uint64_t(a) * uint64_t(b)); }

// Integer operands of + - *: Int32 with Int32 stays 32-bit unless it overflows; the rest is Int64.
template <typename Op32, typename Op64>
void integer_op(Variant& left, const Variant& right, Op32 op32, Op64 op64) {
    // The op32 callbacks return true on overflow. 2147483647 + 1 therefore takes the second branch
    // and becomes the Int64 2147483648. An Int64 operand makes the result Int64 even when it would
    // fit 32 bits.
    if (left.is(K::Int32) && right.is(K::Int32)) {
        int32_t r;
        if (!op32(left.int32_payload(), right.int32_payload(), r)) {
            left.set_int32(r);
        } else {
            left.set_int64(op64(int64_t(left.int32_payload()), int64_t(right.int32_payload())));
        }
        return;
    }
    left.set_int64(op64(left.to_int64(), right.to_int64()));
}

void add(Variant& left, const Variant& right, bool subtract) {
    K lk = left.kind(), rk = right.kind();
    if (is_integer_kind(lk) && is_integer_kind(rk)) {
        if (subtract)
            integer_op(left, right, [](int32_t a, int32_t b, int32_t& r) { return __builtin_sub_overflow(a, b, &r); },
                       wrap_sub);
        else
            integer_op(left, right, [](int32_t a, int32_t b, int32_t& r) { return __builtin_add_overflow(a, b, &r); },
                       wrap_add);
        return;
    }
    // A handle stays a handle: the right operand is a 32-bit offset, and a right operand other
    // than Int32 keeps just the low 32 bits of its Int64 value.
    if (lk == K::Handle) {
        uint32_t delta = rk == K::Int32 ? uint32_t(right.to_int32()) : uint32_t(uint64_t(right.to_int64()));
        left.set_handle(subtract ? left.handle_payload() - delta : left.handle_payload() + delta);
        return;
    }
    if (lk == K::Binary) {
        if (!subtract && rk == K::Binary) {
            const BinaryBlock* b = right.binary();
            // Appending a block to itself would read from storage that the append is changing, so
            // the bytes come from a copy.
            if (&left == &right) {
                Variant copy(right);
                left.append_binary(copy.binary()->bytes(), copy.binary()->size());
            } else {
                left.append_binary(b->bytes(), b->size());
            }
            return;
        }
        // Outside of joining two blocks, a binary left operand counts as zero here: binary + 5
        // gives 5.0 and binary - 5 gives -5.0. multiply and divide convert it with to_double
        // instead.
        left.set_double(subtract ? 0.0 - right.to_double() : 0.0 + right.to_double());
        return;
    }
    if (is_inert(lk)) return;
    // Both values are read before set_double, which keeps x + x right when the operands are one
    // object.
    double l = left.to_double(), r = right.to_double();
    left.set_double(subtract ? l - r : l + r);
}

void multiply(Variant& left, const Variant& right) {
    K lk = left.kind(), rk = right.kind();
    if (is_integer_kind(lk) && is_integer_kind(rk)) {
        integer_op(left, right, [](int32_t a, int32_t b, int32_t& r) { return __builtin_mul_overflow(a, b, &r); },
                   wrap_mul);
        return;
    }
    switch (lk) {
        case K::Int32:
        case K::Int64:
        case K::Double:
        case K::String:
        case K::Bool:
        case K::Binary: left.set_double(left.to_double() * right.to_double()); return;
        default: return;  // Handle, Keyword and the record kinds stay as they are
    }
}

// Integers divide as doubles too, so 6 / 2 gives the Double 3.0 and 7 / 2 gives 3.5. A zero
// divisor is not tested for and follows floating-point rules: infinity or NaN.
void divide(Variant& left, const Variant& right) {
    switch (left.kind()) {
        case K::Int32:
        case K::Int64:
        case K::Double:
        case K::String:
        case K::Bool:
        case K::Binary: left.set_double(left.to_double() / right.to_double()); return;
        default: return;
    }
}

void concat(Variant& left, const Variant& right) {
    K lk = left.kind(), rk = right.kind();
    // Two binaries join as bytes through add, which also covers a block joined to itself. A binary
    // with any other kind is joined as text.
    if (lk == K::Binary && rk == K::Binary) {
        add(left, right, false);
        return;
    }
    if (is_inert(lk)) return;
    WString tail = right.text();  // taken first: `right` may be `left`
    left.mutable_text().append(tail);
}

// How the power rules see an operand.
struct PowerClass {
    // None marks operands that are neither integers nor doubles; they match no special case in
    // power_of and reach std::pow through to_double.
    enum Kind { None, Integer, NaN, Infinite, Finite } kind = None;
    double value = 0.0;
    bool negative = false;  // sign bit (so -0.0 is negative)
    bool odd = false;       // integers only
    bool zero() const { return kind == Integer && value == 0.0; }
    bool integer_or_finite() const { return kind == Integer || kind == Finite; }
    bool odd_integer() const { return kind == Integer && odd; }
};

PowerClass classify(const Variant& v) {
    PowerClass c;
    if (v.is(K::Int32) || v.is(K::Int64)) {
        int64_t i = v.to_int64();
        c.kind = PowerClass::Integer;
        c.value = double(i);
        c.negative = i < 0;
        // Parity comes from the integer itself, since the double above can round a large Int64:
        // 2^53 + 1 is odd, but its double is 2^53.
        c.odd = (i & 1) != 0;
        return c;
    }
    if (!v.is(K::Double)) return c;
    double d = v.double_payload();
    c.value = d;
    c.negative = std::signbit(d);
    if (std::isnan(d)) c.kind = PowerClass::NaN;
    else if (std::isinf(d)) c.kind = PowerClass::Infinite;
    else if (std::trunc(d) == d) {
        // A whole double counts as Integer, so 3.0 and Int32 3 follow the same rules. fmod keeps
        // the sign, giving -1.0 for -3.0, hence the test against zero rather than one.
        c.kind = PowerClass::Integer;
        c.odd = std::fmod(d, 2.0) != 0.0;
    } else {
        c.kind = PowerClass::Finite;
    }
    return c;
}

}  // namespace

// The special cases run from the most general to the narrowest, and their order matters: a zero
// exponent wins over every base, NaN included, and the zero base is settled before the sign rule
// for negative bases.
double power_of(const Variant& left, const Variant& right) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    PowerClass base = classify(left), exp = classify(right);
    if (exp.zero()) return 1.0;
    if (base.zero() && exp.integer_or_finite()) {
        // The sign of a zero base survives only under an odd exponent: -0.0 to the power -1 is
        // -infinity, to the power -2 it is +infinity.
        if (!exp.odd_integer()) return exp.negative ? inf : 0.0;
        if (exp.negative) return base.negative ? -inf : inf;
        return base.negative ? -0.0 : 0.0;
    }
    if (exp.kind == PowerClass::Infinite && base.integer_or_finite()) {
        double m = std::fabs(base.value);
        // A magnitude of exactly 1 stays 1 under an infinite exponent, also for a base of -1.
        // Otherwise 0.5 shrinks to 0 and 2 grows to infinity, and a negative exponent swaps the
        // two.
        if (m == 1.0) return 1.0;
        if (m < 1.0) return exp.negative ? inf : 0.0;
        return exp.negative ? 0.0 : inf;
    }
    if (base.kind == PowerClass::Infinite && exp.integer_or_finite()) {
        // The result is negative only for -infinity with an odd exponent: power 3 gives -infinity,
        // power -3 gives -0.0.
        if (!base.negative || !exp.odd_integer()) return exp.negative ? 0.0 : inf;
        return exp.negative ? -0.0 : -inf;
    }
    // Works on the magnitude and puts the sign back by parity: -2 to the power 3 is -(2^3) = -8,
    // to the power 4 it is 16.
    if (base.negative && base.integer_or_finite() && exp.kind == PowerClass::Integer) {
        double r = std::pow(std::fabs(base.value), exp.value);
        return exp.odd ? -r : r;
    }
    // Takes the ordinary cases, NaN operands, and a negative finite base with a fractional
    // exponent, for which std::pow gives NaN.
    return std::pow(left.to_double(), right.to_double());
}

// The orderings all derive from less(), by swapping the operands or negating the result: a <= b is
// "not b < a". The unary operators ignore `right`.
void apply_operator(OperatorId op, Variant& left, const Variant& right) {
    switch (op) {
        case OP_LESS: left.set_bool(less(left, right)); break;
        case OP_GREATER: left.set_bool(less(right, left)); break;
        case OP_LESS_EQUAL: left.set_bool(!less(right, left)); break;
        case OP_GREATER_EQUAL: left.set_bool(!less(left, right)); break;
        case OP_NOT_EQUAL: left.set_bool(!equal(left, right)); break;
        case OP_EQUAL: left.set_bool(equal(left, right)); break;
        case OP_EQUAL_EXACT: left.set_bool(equal_exact(left, right)); break;
        case OP_AND: left.set_bool(left.to_bool() && right.to_bool()); break;
        case OP_OR: left.set_bool(left.to_bool() || right.to_bool()); break;
        case OP_CONCAT: concat(left, right); break;
        case OP_NOT: left.set_bool(!left.to_bool()); break;
        case OP_ADD: add(left, right, false); break;
        case OP_SUBTRACT: add(left, right, true); break;
        case OP_MULTIPLY: multiply(left, right); break;
        case OP_DIVIDE: divide(left, right); break;
        case OP_POWER: left.set_double(power_of(left, right)); break;
        // Sharing multiply gives negation its overflow rule: -2147483648 becomes the Int64
        // 2147483648. Kinds that multiply leaves alone, such as Handle, are not negated either.
        case OP_NEGATE: multiply(left, Variant::from_int32(-1)); break;
        // Unary plus leaves the operand as it is, without converting it to a number.
        case OP_PLUS:
        case OP_OPEN:
        case OP_CLOSE:
        case OP_END: break;
    }
}

namespace {
bool is_integer(const Variant& v) { return v.is(VariantKind::Int32) || v.is(VariantKind::Int64); }
bool is_int32_or_double(const Variant& v) { return v.is(VariantKind::Int32) || v.is(VariantKind::Double); }
int64_t integer_of(const Variant& v) { return v.is(VariantKind::Int32) ? v.int32_payload() : v.int64_payload(); }
double number_of(const Variant& v) { return v.is(VariantKind::Int32) ? double(v.int32_payload()) : v.double_payload(); }
}  // namespace

// The results must match what apply_operator gives for the same kinds, since whatever is not
// settled here falls through to it with `left` still holding the operand.
void apply_operator_wide(OperatorId op, Variant& left, const Variant& right) {
    if (is_integer(left) && is_integer(right)) {
        // An Int64 operand: 64-bit results that wrap around.
        int64_t a = integer_of(left), b = integer_of(right);
        switch (op) {
            case OP_ADD: left.set_int64(int64_t(uint64_t(a) + uint64_t(b))); return;
            case OP_SUBTRACT: left.set_int64(int64_t(uint64_t(a) - uint64_t(b))); return;
            case OP_MULTIPLY: left.set_int64(int64_t(uint64_t(a) * uint64_t(b))); return;
            default:
                // An operator that compare_integers does not take goes on to apply_operator.
                if (compare_integers(op, a, b, left)) return;
                break;
        }
    } else if (is_int32_or_double(left) && is_int32_or_double(right)) {
        // Two Int32 operands were caught by the branch above, so at least one is a Double here. An
        // Int32 converts to double exactly; Int64 mixed with Double is left to apply_operator.
        double a = number_of(left), b = number_of(right);
        switch (op) {
            case OP_ADD: left.set_double(a + b); return;
            case OP_SUBTRACT: left.set_double(a - b); return;
            case OP_MULTIPLY: left.set_double(a * b); return;
            case OP_DIVIDE: left.set_double(a / b); return;
            case OP_LESS: left.set_bool(a < b); return;
            case OP_GREATER: left.set_bool(a > b); return;
            // Negated like the orderings in apply_operator. This differs from a <= b when an
            // operand is NaN: both of these tests then give true.
            case OP_LESS_EQUAL: left.set_bool(!(b < a)); return;
            case OP_GREATER_EQUAL: left.set_bool(!(a < b)); return;
            case OP_EQUAL: left.set_bool(a == b); return;
            case OP_NOT_EQUAL: left.set_bool(a != b); return;
            default: break;
        }
    }
    apply_operator(op, left, right);
}

}  // namespace wisp
