// Building the table of script-defined functions from their header lines, once after tokenizing.
#pragma once

#include "frontend/error_sink.h"
#include "frontend/script_image.h"

namespace wisp {

// Fills image.functions from the KW_FUNCTION lines of image.tokenLines (the sorted index from
// 6 functions on). The first malformed header is reported to `sink`; true when an error was reported.
bool build_function_table(ScriptImage& image, ErrorSink& sink);

}  // namespace wisp
