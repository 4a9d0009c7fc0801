// Declaration statements: plain, resize, local, global, constant, static and enumeration.
#pragma once

#include <cstdint>

#include "engine/script_runner.h"
#include "frontend/token.h"

namespace wisp {

struct ExpressionProgram;

// Executes the declaration whose keyword (KW_DECLARE, KW_REDECLARE, KW_LOCAL, KW_GLOBAL,
// KW_CONST, KW_STATIC or KW_ENUM) is at `index`. Throws ScriptAbort after a fatal error.
void execute_declaration(ScriptRunner& runner, const TokenLine& line, int32_t index);

// True for the keywords that start a declaration statement.
bool is_declaration_keyword(int32_t keyword);

// True for `VAR|LOCAL|GLOBAL $v[a]...`: a declaration whose first item has sizes and whose
// tokens after the name do not name it.
bool declares_sized_item(const TokenLine& line);
// Such a declaration alone on its line (`sizes` holds one program per "["), run when it makes a
// new variable and every size is an Int32 read in place (see int32_in_place) within the limits:
// the variable holds the new array. False (nothing run) otherwise.
bool declare_array_in_place(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram* const* sizes,
                            int32_t count);

}  // namespace wisp
