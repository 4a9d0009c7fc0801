// The expression grammar shared by the evaluator and the expression compiler: the action table
// derived from one rule row per operator, and how tokens map to operands and operators.
#pragma once

#include <array>
#include <cstdint>

#include "engine/operators.h"
#include "frontend/keywords.h"
#include "frontend/token.h"

namespace wisp::expr {

enum Action : uint8_t {
    A_PUSH = 0,      // push the incoming operator
    A_APPLY = 1,     // apply the operator on top, then look again
    A_CLOSE = 2,     // apply down to the matching "(" and drop it
    A_FINISH = 3,    // the expression is complete
    A_ERROR_107 = 4,
    A_ERROR_108 = 5,
    A_ERROR_109 = 6,
};

enum class Shape : uint8_t { Binary, Prefix, Open, Close, End };

struct OperatorRule {
    Shape shape;
    uint8_t precedence;  // higher binds tighter
    bool rightGrouping;
};

// Precedence levels, loosest first.
inline constexpr uint8_t PREC_LOGIC = 1;    // AND OR (equal, grouping from the left)
inline constexpr uint8_t PREC_NOT = 2;      // NOT
inline constexpr uint8_t PREC_COMPARE = 3;  // < > <= >= <> = ==
inline constexpr uint8_t PREC_CONCAT = 4;   // &
inline constexpr uint8_t PREC_TERM = 5;     // + -
inline constexpr uint8_t PREC_FACTOR = 6;   // * /
inline constexpr uint8_t PREC_SIGN = 7;     // unary - +
inline constexpr uint8_t PREC_POWER = 8;    // ^ (grouping from the right)

// ORDER OP: one row per OperatorId.
inline constexpr OperatorRule kRules[kOperatorCount] = {
    /* OP_LESS          */ {Shape::Binary, PREC_COMPARE, false},
    /* OP_GREATER       */ {Shape::Binary, PREC_COMPARE, false},
    /* OP_LESS_EQUAL    */ {Shape::Binary, PREC_COMPARE, false},
    /* OP_GREATER_EQUAL */ {Shape::Binary, PREC_COMPARE, false},
    /* OP_NOT_EQUAL     */ {Shape::Binary, PREC_COMPARE, false},
    /* OP_EQUAL         */ {Shape::Binary, PREC_COMPARE, false},
    /* OP_EQUAL_EXACT   */ {Shape::Binary, PREC_COMPARE, false},
    /* OP_AND           */ {Shape::Binary, PREC_LOGIC, false},
    /* OP_OR            */ {Shape::Binary, PREC_LOGIC, false},
    /* OP_CONCAT        */ {Shape::Binary, PREC_CONCAT, false},
    /* OP_NOT           */ {Shape::Prefix, PREC_NOT, false},
    /* OP_ADD           */ {Shape::Binary, PREC_TERM, false},
    /* OP_SUBTRACT      */ {Shape::Binary, PREC_TERM, false},
    /* OP_MULTIPLY      */ {Shape::Binary, PREC_FACTOR, false},
    /* OP_DIVIDE        */ {Shape::Binary, PREC_FACTOR, false},
    /* OP_POWER         */ {Shape::Binary, PREC_POWER, true},
    /* OP_NEGATE        */ {Shape::Prefix, PREC_SIGN, false},
    /* OP_PLUS          */ {Shape::Prefix, PREC_SIGN, false},
    /* OP_OPEN          */ {Shape::Open, 0, false},
    /* OP_CLOSE         */ {Shape::Close, 0, false},
    /* OP_END           */ {Shape::End, 0, false},
};

inline constexpr uint8_t derive_action(int top, int incoming) {
    const OperatorRule& t = kRules[top];
    const OperatorRule& in = kRules[incoming];
    if (t.shape == Shape::Close) return A_ERROR_108;  // ")" is never left on the stack
    if (in.shape == Shape::Open || in.shape == Shape::Prefix) return A_PUSH;
    if (in.shape == Shape::Close) return t.shape == Shape::End ? A_ERROR_109 : A_CLOSE;
    if (in.shape == Shape::End) {
        if (t.shape == Shape::End) return A_FINISH;
        return t.shape == Shape::Open ? A_ERROR_107 : A_APPLY;  // "(" left open
    }
    if (t.shape == Shape::End || t.shape == Shape::Open) return A_PUSH;
    bool applyFirst = t.precedence > in.precedence || (t.precedence == in.precedence && !in.rightGrouping);
    return applyFirst ? A_APPLY : A_PUSH;
}

using ActionTable = std::array<std::array<uint8_t, kOperatorCount>, kOperatorCount>;

inline constexpr ActionTable build_actions() {
    ActionTable table{};
    for (int top = 0; top < kOperatorCount; ++top)
        for (int in = 0; in < kOperatorCount; ++in) table[size_t(top)][size_t(in)] = derive_action(top, in);
    return table;
}

inline constexpr ActionTable kActions = build_actions();

static_assert(kActions[OP_END][OP_END] == A_FINISH);
static_assert(kActions[OP_END][OP_CLOSE] == A_ERROR_109);
static_assert(kActions[OP_OPEN][OP_END] == A_ERROR_107);
static_assert(kActions[OP_ADD][OP_MULTIPLY] == A_PUSH && kActions[OP_MULTIPLY][OP_ADD] == A_APPLY);
static_assert(kActions[OP_AND][OP_OR] == A_APPLY && kActions[OP_OR][OP_AND] == A_APPLY);
static_assert(kActions[OP_POWER][OP_POWER] == A_PUSH && kActions[OP_NEGATE][OP_POWER] == A_PUSH);

inline bool is_unary(OperatorId op) { return kRules[op].shape == Shape::Prefix; }

// The operator a token stands for; OP_END for tokens that end the expression. "+" and "-"
// are binary right after an operand or a closing parenthesis.
inline OperatorId operator_of(const Token& t, bool lastWasOperand) {
    switch (t.kind) {
        case TK_EQUAL: return OP_EQUAL;
        case TK_GREATER: return OP_GREATER;
        case TK_LESS: return OP_LESS;
        case TK_NOT_EQUAL: return OP_NOT_EQUAL;
        case TK_GREATER_EQUAL: return OP_GREATER_EQUAL;
        case TK_LESS_EQUAL: return OP_LESS_EQUAL;
        case TK_OPEN_PAREN: return OP_OPEN;
        case TK_CLOSE_PAREN: return OP_CLOSE;
        case TK_SLASH: return OP_DIVIDE;
        case TK_STAR: return OP_MULTIPLY;
        case TK_AMPERSAND: return OP_CONCAT;
        case TK_DOUBLE_EQUAL: return OP_EQUAL_EXACT;
        case TK_CARET: return OP_POWER;
        case TK_PLUS: return lastWasOperand ? OP_ADD : OP_PLUS;
        case TK_MINUS: return lastWasOperand ? OP_SUBTRACT : OP_NEGATE;
        case TK_KEYWORD:
            switch (t.i32) {
                case KW_AND: return OP_AND;
                case KW_OR: return OP_OR;
                case KW_NOT: return OP_NOT;
                default: return OP_END;
            }
        default: return OP_END;
    }
}

inline bool is_operand_token(const Token& t) {
    switch (t.kind) {
        case TK_INT32:
        case TK_INT64:
        case TK_DOUBLE:
        case TK_STRING:
        case TK_VARIABLE:
        case TK_BUILTIN:
        case TK_USER_FUNCTION:
        case TK_MACRO:
        case TK_MEMBER: return true;
        case TK_KEYWORD: return t.i32 == KW_TRUE || t.i32 == KW_FALSE || t.i32 == KW_DEFAULT;
        default: return false;
    }
}

// Where the right operand of AND or OR that is skipped ends, scanning from `index` (the token
// after the operator): a ")" or "]" that closes what was open before it, a "," or a keyword
// that cannot be part of an operand outside parentheses, the stop index or the end of the
// line. `unclosed` tells whether the line ended inside a parenthesis opened in the operand.
inline int32_t skipped_operand_end(const TokenLine& line, int32_t index, int32_t stop, bool& unclosed) {
    unclosed = false;
    int32_t parens = 0, brackets = 0;
    for (;; ++index) {
        const Token& t = line[index];
        if (index == stop) return index;
        if (t.kind == TK_END) {
            unclosed = parens > 0;
            return index;
        }
        bool outside = parens == 0 && brackets == 0;
        if (t.kind == TK_OPEN_PAREN) ++parens;
        else if (t.kind == TK_CLOSE_PAREN) {
            if (parens == 0) return index;
            --parens;
        } else if (t.kind == TK_OPEN_BRACKET) ++brackets;
        else if (t.kind == TK_CLOSE_BRACKET) {
            if (brackets == 0 && parens == 0) return index;
            if (brackets > 0) --brackets;
        } else if (outside && t.kind == TK_COMMA) return index;
        else if (outside && t.kind == TK_KEYWORD && t.i32 != KW_NOT && t.i32 != KW_TRUE && t.i32 != KW_FALSE &&
                 t.i32 != KW_DEFAULT)
            return index;
    }
}

}  // namespace wisp::expr
