// This program's standard input, collected by a reading thread from start-up on.
#pragma once

#include "base/wstring.h"

namespace wisp::platform {

// Starts the reader on a private duplicate of the standard-input handle; false when there is none.
bool std_input_start();
enum class StdInput { Missing, Open, Ended };
// Appends the pending bytes to `out` (they stay pending with `peek`). Ended when the input has
// ended and nothing is pending: the reader is released then and later calls give Missing.
StdInput std_input_take(ByteString& out, bool peek);

}  // namespace wisp::platform
