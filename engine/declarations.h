// Declaration statements: plain, resize, local, global, constant, static and enumeration.
#pragma once

#include <cstdint>

#include "engine/script_runner.h"
#include "frontend/token.h"

namespace wisp {

// Executes the declaration whose keyword (KW_DECLARE, KW_REDECLARE, KW_LOCAL, KW_GLOBAL,
// KW_CONST, KW_STATIC or KW_ENUM) is at `index`. Throws ScriptAbort after a fatal error.
void execute_declaration(ScriptRunner& runner, const TokenLine& line, int32_t index);

// True for the keywords that start a declaration statement.
bool is_declaration_keyword(int32_t keyword);

}  // namespace wisp
