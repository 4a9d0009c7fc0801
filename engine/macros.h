// Macros: the script's read-only built-in values, looked up by upper-case name.
#pragma once

#include "values/variant.h"
#include "base/wstring.h"

namespace wisp {

class ScriptRunner;

// Fills `result` with the value of macro `upperName`; falls back to the special global variable
// "@" + name. False when neither exists (`result` untouched).
bool macro_evaluate(ScriptRunner& runner, const WString& upperName, Variant& result);

}  // namespace wisp
