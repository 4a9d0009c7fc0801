// The keyword list: identifiers and spellings, in identifier order (one row per keyword).
#pragma once

#include <cstdint>

#include "frontend/token.h"
#include "values/variant.h"

namespace wisp {

// X(id, role, spelling)
#define WISP_KEYWORDS(X)                      \
    X(0, KW_RESERVED_0, "RESERVED")           \
    X(1, KW_AND, "AND")                       \
    X(2, KW_OR, "OR")                         \
    X(3, KW_NOT, "NOT")                       \
    X(4, KW_IF, "IF")                         \
    X(5, KW_THEN, "THEN")                     \
    X(6, KW_ELSE, "ELSE")                     \
    X(7, KW_ELSE_IF, "ELSEIF")                \
    X(8, KW_END_IF, "ENDIF")                  \
    X(9, KW_WHILE, "WHILE")                   \
    X(10, KW_END_WHILE, "ENDWHILE")           \
    X(11, KW_DO, "DO")                        \
    X(12, KW_UNTIL, "UNTIL")                  \
    X(13, KW_FOR, "FOR")                      \
    X(14, KW_NEXT, "NEXT")                    \
    X(15, KW_TO, "TO")                        \
    X(16, KW_STEP, "STEP")                    \
    X(17, KW_IN, "IN")                        \
    X(18, KW_BREAK_LOOP, "BREAK")             \
    X(19, KW_NEXT_ITERATION, "CONTINUE")      \
    X(20, KW_SELECT, "SELECT")                \
    X(21, KW_CASE, "CASE")                    \
    X(22, KW_END_SELECT, "ENDSELECT")         \
    X(23, KW_SWITCH, "SWITCH")                \
    X(24, KW_END_SWITCH, "ENDSWITCH")         \
    X(25, KW_FALL_THROUGH, "FALLTHROUGH")     \
    X(26, KW_DECLARE, "VAR")                  \
    X(27, KW_REDECLARE, "RESIZE")             \
    X(28, KW_LOCAL, "LOCAL")                  \
    X(29, KW_GLOBAL, "GLOBAL")                \
    X(30, KW_CONST, "CONST")                  \
    X(31, KW_STATIC, "STATIC")                \
    X(32, KW_FUNCTION, "FUNCTION")            \
    X(33, KW_END_FUNCTION, "ENDFUNCTION")     \
    X(34, KW_RETURN, "RETURN")                \
    X(35, KW_EXIT, "EXIT")                    \
    X(36, KW_BY_REFERENCE, "BYREF")           \
    X(37, KW_WITH, "WITH")                    \
    X(38, KW_END_WITH, "ENDWITH")             \
    X(39, KW_TRUE, "TRUE")                    \
    X(40, KW_FALSE, "FALSE")                  \
    X(41, KW_DEFAULT, "DEFAULT")              \
    X(42, KW_ENUM, "ENUM")

// The id column sets each value, while keyword_spelling finds a spelling by its row position. Ids
// must therefore run from 0 without gaps, in row order, or a keyword would be given another one's
// spelling. The enum is unscoped so that its names convert to the int32_t that is_keyword compares
// with a token's i32.
enum Keyword : int32_t {
// The spelling is ignored here; row 4, for example, becomes KW_IF = 4.
#define WISP_KEYWORD_ENUM(id, role, spelling) role = id,
    WISP_KEYWORDS(WISP_KEYWORD_ENUM)
#undef WISP_KEYWORD_ENUM
};
// The header of the value types has its own constant for this keyword, so renumbering the row
// without changing that constant stops the build.
static_assert(KW_DEFAULT == kDefaultKeywordId);


// Written by hand as the last id plus one, 42 + 1. It sizes the spelling array and bounds its
// index: a row added without raising it does not compile, while a count set too high leaves null
// spellings at the end.
constexpr int kKeywordCount = 43;

// Whether the token is the keyword `keyword`.
inline bool is_keyword(const Token& token, int32_t keyword) { return token.kind == TK_KEYWORD && token.i32 == keyword; }

// Upper-case spelling of a keyword (ASCII).
const char* keyword_spelling(int32_t id);

}  // namespace wisp
