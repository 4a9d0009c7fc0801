// Reading a compiled script's token stream straight into token lines (the tokenizer is not run).
#pragma once

#include <cstddef>
#include <cstdint>

#include "frontend/script_image.h"
#include "base/wstring.h"

namespace wisp {

// Stream layout (little-endian): a 32-bit line count, then per line entries of a kind byte and a
// payload chosen by the kind's range: 0..15 int32, 16..31 int64, 32..47 double, 48..63 a 32-bit
// unit count and the UTF-16 units XORed with the count's low 16 bits, 64 and above nothing.
// TK_END closes a line. Keywords and built-ins stored by name are resolved; a directive entry is
// run as a directive line of `scriptPath` (it yields no token). Fills image.tokenLines (entry 0
// empty). False for a stream that is cut short or holds an unknown kind or name, or when a
// directive failed (that error has been reported).
bool read_token_stream(ScriptImage& image, const uint8_t* data, size_t size, const WString& scriptPath);

}  // namespace wisp
