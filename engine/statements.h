// The statement executor: one logical line, dispatched on its first token.
#pragma once

#include <cstdint>

#include "frontend/token.h"

namespace wisp {

class ScriptRunner;

// Executes the statement of `line`; `nextLine` (preset to the current line + 1) may be changed to
// jump. Throws ScriptAbort after a fatal error.
void execute_statement(ScriptRunner& runner, const TokenLine& line, int32_t& nextLine);

}  // namespace wisp
