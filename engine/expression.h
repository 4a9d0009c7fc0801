// The expression evaluator: evaluates a token line from a position into one value.
#pragma once

#include <cstdint>

#include "engine/expression_program.h"
#include "engine/script_runner.h"
#include "frontend/token.h"
#include "values/variant.h"

namespace wisp {

// Evaluates the expression that starts at `index`. On return `index` is the token that ended
// it (not consumed: the stop index, the end of the line, ",", "[", "]", a keyword that cannot
// continue an expression, ...). The caller checks that token. After a fatal error (reported
// through runner.fail) or when the runner is stopping, throws ScriptAbort.
// Calls of script or built-in functions that evaluate argument lists pass the matching ")"
// as `stopIndex`; without one, a ")" that closes nothing is error 109.
// The compiled form of the expression runs when there is one; else the evaluator.
void evaluate_uncompiled(ScriptRunner& runner, const TokenLine& line, int32_t& index, Variant& result,
                         int32_t stopIndex);
inline void evaluate(ScriptRunner& runner, const TokenLine& line, int32_t& index, Variant& result,
                     int32_t stopIndex = -1) {
    if (const ExpressionProgram* program = runner.expressions->find(runner, line, index, stopIndex))
        run_program(runner, line, *program, index, result);
    else
        evaluate_uncompiled(runner, line, index, result, stopIndex);
}

// Text expansion of %ENV%, $VAR$ and @MACRO@ references, each as its run-time option says.
// Returns the text unchanged (sharing it) when nothing applies.
WString expand_text(ScriptRunner& runner, const WString& text);

}  // namespace wisp
