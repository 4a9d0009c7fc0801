// Tokens and token lines: the form in which the engine reads every script line.
#pragma once

#include <cstdint>
#include <vector>

#include "base/wstring.h"

namespace wisp {

enum TokenKind : int16_t {
    TK_INVALID = -1,
    TK_KEYWORD = 0,
    TK_BUILTIN = 1,
    TK_INT32 = 5,
    TK_INT64 = 16,
    TK_DOUBLE = 32,
    TK_STORED_KEYWORD = 48,   // compiled token stream only: keyword by name
    TK_STORED_BUILTIN = 49,   // compiled token stream only: built-in by name
    TK_MACRO = 50,
    TK_VARIABLE = 51,
    TK_USER_FUNCTION = 52,
    TK_MEMBER = 53,
    TK_STRING = 54,
    TK_STORED_DIRECTIVE = 55, // compiled token stream only: a directive line
    TK_COMMA = 64,
    TK_EQUAL = 65,
    TK_GREATER = 66,
    TK_LESS = 67,
    TK_NOT_EQUAL = 68,
    TK_GREATER_EQUAL = 69,
    TK_LESS_EQUAL = 70,
    TK_OPEN_PAREN = 71,
    TK_CLOSE_PAREN = 72,
    TK_PLUS = 73,
    TK_MINUS = 74,
    TK_SLASH = 75,
    TK_STAR = 76,
    TK_AMPERSAND = 77,
    TK_OPEN_BRACKET = 78,
    TK_CLOSE_BRACKET = 79,
    TK_DOUBLE_EQUAL = 80,
    TK_CARET = 81,
    TK_PLUS_ASSIGN = 82,
    TK_MINUS_ASSIGN = 83,
    TK_SLASH_ASSIGN = 84,
    TK_STAR_ASSIGN = 85,
    TK_AMPERSAND_ASSIGN = 86,
    TK_END = 127,
};

// Kinds 48..63 carry text.
inline bool token_kind_has_text(int kind) { return kind >= 48 && kind <= 63; }

struct Token {
    TokenKind kind = TK_END;
    int16_t column = 0;  // index in the logical line of the first character
    union {
        int32_t i32;     // keyword id, built-in index, 32-bit literal
        int64_t i64;
        double dbl;
    };
    WString text;        // names (upper-cased except members) and string literals

    Token() : i64(0) {}
};

struct TokenLine {
    std::vector<Token> tokens;  // always ends with TK_END once tokenized
    int32_t size() const { return int32_t(tokens.size()); }
    const Token& operator[](int32_t i) const { return tokens[size_t(i)]; }
};

}  // namespace wisp
