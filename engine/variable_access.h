// Variables inside statements and expressions: reading an operand, selecting a target for writing.
#pragma once

#include <cstdint>

#include "engine/script_runner.h"
#include "engine/variables.h"
#include "frontend/token.h"
#include "values/variant.h"

namespace wisp {

// Reads the variable operand at `index` (a TK_VARIABLE token) with its subscripts into `out`,
// text expansion included. `index` ends after the last token used.
// Errors: 121 (undeclared), 124 (subscript on a non-array), 122, 123 (subscripts).
void read_variable(ScriptRunner& runner, const TokenLine& line, int32_t& index, Variant& out);

// The text expansion of a String read from a variable, as the run-time options say.
void expand_read_text(ScriptRunner& runner, Variant& value);

// The variable token at `index` and its subscripts, selected for writing (an array element
// is unshared and created). Missing: created as the empty String in `mode` when
// `createIfMissing`, else nullptr (with `index` unchanged). `flags` receives the variable's
// flags. `index` ends after the last token used. Errors: 124, 122, 123.
// For an element, `store` (if given) receives its array store, for the caller to pin while it
// holds the pointer; else null.
Variant* select_variable_for_write(ScriptRunner& runner, const TokenLine& line, int32_t& index,
                                   LookupMode mode, bool createIfMissing, uint32_t* flags,
                                   ArrayBlock** store = nullptr);

}  // namespace wisp
