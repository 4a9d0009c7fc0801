// The block-structure check: every block statement opened and closed in order, run once after tokenizing.
#pragma once

#include "frontend/error_sink.h"
#include "frontend/script_image.h"

namespace wisp {

// Walks image.tokenLines (entry N = logical line N); the first violation is reported to `sink`
// and ends the check. True when an error was reported.
bool check_block_structure(const ScriptImage& image, ErrorSink& sink);

}  // namespace wisp
