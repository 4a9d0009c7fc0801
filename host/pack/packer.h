// The packer: turns a script, its includes and the files it installs into one executable, a
// copy of the interpreter with a compiled-script container appended.
#pragma once

#include <cstdint>
#include <vector>

#include "base/wstring.h"
#include "frontend/script_image.h"

namespace wisp {

// The token stream of the image's lines (keywords and built-ins by name), with the image's
// directives (no tray icon, administrator rights, the start-up functions) at the front of line 1.
std::vector<uint8_t> write_token_stream(const ScriptImage& image, const std::vector<WString>& startFunctions);

// `wisp-pack SCRIPT [OUTPUT]` with the options `/interpreter PATH`: returns the exit code;
// errors are printed on standard output.
int pack_entry(const std::vector<WString>& arguments);

}  // namespace wisp
