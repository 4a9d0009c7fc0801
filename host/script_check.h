// The check switch: a loaded script is tokenized and checked like a run would, but every error
// found is reported and nothing runs.
#pragma once

#include <cstdint>

#include "base/wstring.h"
#include "frontend/script_image.h"

namespace wisp {

// Reports every line's tokenizer error, then (when every line tokenized: a line that did not
// could open or close a block) the first block-structure or function-header error, on the
// console. Returns the exit code: 1 when anything was reported, else 0.
int32_t check_script(ScriptImage& image, const WString& scriptPath);

}  // namespace wisp
