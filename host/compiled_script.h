// A compiled script: the container entries that carry it (the token stream of the script entry
// and the origins of its lines) to and from a script image.
#pragma once

#include <cstdint>
#include <vector>

#include "base/wstring.h"
#include "frontend/script_image.h"

namespace wisp {

// Loads the script of the container at `path` into the image. -1: the file is no container
// (read it as source); 0: loaded; otherwise the failure (the container's result code, or 10
// for a token stream that does not decode).
int32_t load_compiled_script(ScriptImage& image, const WString& path);

// The origins of the image's lines: per logical line its file, physical line, text and token
// columns, then the file names. Little-endian; texts as a 32-bit count and UTF-16 units.
std::vector<uint8_t> write_source_map(const ScriptImage& image);
// Restores the origins onto an image whose token lines came from the token stream; false
// when the map does not fit them.
bool read_source_map(ScriptImage& image, const uint8_t* data, size_t size);

}  // namespace wisp
