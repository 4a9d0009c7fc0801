// Standard output and error, the debugger output and the message box.
#pragma once

#include <cstdint>

#include "base/wstring.h"

namespace wisp::platform {

// Raw bytes to standard output or standard error, untranslated; bytes written or -1.
int64_t write_std_bytes(bool toError, const void* bytes, int64_t n);
void write_stdout(const WString& text);
void write_stderr(const WString& text);
void debug_output(const WString& text);
constexpr uint32_t kErrorBoxFlags = 0x11010;  // MB_ICONERROR | MB_SYSTEMMODAL | MB_SETFOREGROUND
// Shows a message box (owner may be 0); returns the button pressed.
int message_box(uintptr_t owner, const WString& caption, const WString& text, uint32_t flags);

}  // namespace wisp::platform
