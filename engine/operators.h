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

// Power with the classification rules; always a double.
double power_of(const Variant& base, const Variant& exponent);

}  // namespace wisp
