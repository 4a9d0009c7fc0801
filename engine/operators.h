// Operators of expressions: their identifiers and how each one computes its result.
#pragma once

#include <cstdint>

#include "values/variant.h"

namespace wisp {

// ORDER OP: the numbers index the evaluator's action table (engine/expression.cpp).
enum OperatorId : int32_t {
    OP_LESS = 0,
    OP_GREATER = 1,
    OP_LESS_EQUAL = 2,
    OP_GREATER_EQUAL = 3,
    OP_NOT_EQUAL = 4,
    OP_EQUAL = 5,
    OP_EQUAL_EXACT = 6,
    OP_AND = 7,
    OP_OR = 8,
    OP_CONCAT = 9,
    OP_NOT = 10,
    OP_ADD = 11,
    OP_SUBTRACT = 12,
    OP_MULTIPLY = 13,
    OP_DIVIDE = 14,
    OP_POWER = 15,
    OP_NEGATE = 16,
    OP_PLUS = 17,
    OP_OPEN = 18,
    OP_CLOSE = 19,
    OP_END = 20,
};

constexpr int kOperatorCount = 21;

// Applies `op` with `left` as its left (or only) operand; `left` receives the result.
// Unary operators ignore `right`. OP_OPEN, OP_CLOSE and OP_END leave `left` as it is.
void apply_operator(OperatorId op, Variant& left, const Variant& right);

// The Int64 and Double cases of apply_operator_fast, then apply_operator (out of line).
void apply_operator_wide(OperatorId op, Variant& left, const Variant& right);

// The comparison operators on two integers; false when `op` is no comparison.
template <typename Integer>
inline bool compare_integers(OperatorId op, Integer a, Integer b, Variant& left) {
    switch (op) {
        case OP_LESS: left.set_bool(a < b); return true;
        case OP_GREATER: left.set_bool(a > b); return true;
        case OP_LESS_EQUAL: left.set_bool(a <= b); return true;
        case OP_GREATER_EQUAL: left.set_bool(a >= b); return true;
        case OP_EQUAL: left.set_bool(a == b); return true;
        case OP_NOT_EQUAL: left.set_bool(a != b); return true;
        default: return false;
    }
}

// apply_operator with the Int32, Int64 and Double cases of + - * / and the comparisons done
// in place; the same results. The Int32 case is inline.
inline void apply_operator_fast(OperatorId op, Variant& left, const Variant& right) {
    if (!left.is(VariantKind::Int32) || !right.is(VariantKind::Int32)) {
        apply_operator_wide(op, left, right);
        return;
    }
    int32_t a = left.int32_payload(), b = right.int32_payload(), r;
    switch (op) {
        case OP_ADD:
            if (__builtin_add_overflow(a, b, &r)) break;
            left.set_int32(r);
            return;
        case OP_SUBTRACT:
            if (__builtin_sub_overflow(a, b, &r)) break;
            left.set_int32(r);
            return;
        case OP_MULTIPLY:
            if (__builtin_mul_overflow(a, b, &r)) break;
            left.set_int32(r);
            return;
        default:
            if (compare_integers(op, a, b, left)) return;
            break;
    }
    apply_operator(op, left, right);
}

// Truncating-division remainder, the sign following a; 0 for a divisor of 0 (and the most
// negative number by -1, whose remainder is 0 anyway).
template <typename Int>
inline Int integer_remainder(Int a, Int b) {
    if (b == 0 || b == -1) return 0;
    return a % b;
}

// Power with the classification rules; always a double.
double power_of(const Variant& base, const Variant& exponent);

}  // namespace wisp
