// Calls from the engine: built-in functions, script-defined functions and function bodies as callbacks.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "frontend/function_table.h"
#include "frontend/token.h"
#include "values/variant.h"

namespace wisp {

class ScriptRunner;

// The built-in call at `index` (its TK_BUILTIN token): arguments, count check, the per-call reset
// and the handler. `index` ends after the closing parenthesis. Throws ScriptAbort when the
// statement must be abandoned (after a fatal error, or when the handler asked for it).
void call_builtin(ScriptRunner& runner, const TokenLine& line, int32_t& index, Variant& result);

// The built-in `name` (a TK_BUILTIN token) with evaluated arguments: count check (error 112 at
// the name), the per-call reset and the handler. Throws ScriptAbort as call_builtin does.
void invoke_builtin(ScriptRunner& runner, const Token& name, std::span<Variant> args, Variant& result);

// The call of a script function (or of a name that is none) at `index` (the name token).
// `index` ends after the closing parenthesis. Throws ScriptAbort after a fatal error.
void call_function(ScriptRunner& runner, const TokenLine& line, int32_t& index, Variant& result);

// A script function with gathered arguments (values, or References for by-reference ones;
// minParams <= count <= maxParams): binds the parameters in a new scope and runs the body; true
// when the body returned a value. A parameter given a value is that value where it lies in
// `args`, which stays in place until the call returns; what it holds afterwards is unspecified.
bool invoke_function(ScriptRunner& runner, const UserFunction& function, std::span<Variant> args, Variant& result);

// Runs a function's body as a callback (timers, exit handlers, events, native callbacks);
// true when the body returned a value. `result` (if given) receives it, or Int32 0.
bool run_function_body(ScriptRunner& runner, const UserFunction& function, bool withLocalScope, Variant* result);

// The argument-array marker: a one-dimensional array whose element 0 is this text (in any case),
// passed as the only value of a call by name, stands for its elements 1 and on.
constexpr std::u16string_view kCallArgumentMarker = u"CallArgs";

// Calls the script function `upperName` with values[first..] through the ordinary call path
// (each value in a temporary of its own, so a by-reference parameter gets the temporary, never
// the caller's variable). `result` receives the return value or Int32 0,
// `returned` whether the function returned one. With `saveState` the runner's execution state
// is kept across the call (callbacks that interrupt the script). False when there is no such
// function, the number of values does not fit, or the call ended in a fatal error.
bool call_script_function_by_name(ScriptRunner& runner, const WString& upperName, std::span<const Variant> values,
                                  size_t first, Variant& result, bool& returned, bool saveState);

// Serves calls of names that are no script function (the plug-ins): true when it ran one,
// false when nobody offers the name (error 133 follows); it raises its own fatal errors.
using UnknownFunctionHandler = bool (*)(ScriptRunner& runner, const WString& name, std::span<Variant> args,
                                        Variant& result, int32_t column);
void install_unknown_function_handler(UnknownFunctionHandler handler);

}  // namespace wisp
