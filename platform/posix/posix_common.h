// Shared by the POSIX halves: native paths, and errno as the Windows error numbers that
// platform/files.h reports.
#pragma once

#include <cstdint>
#include <string>

#include "base/wstring.h"

namespace wisp::platform {

// UTF-8 with '/' for every '\\'.
std::string native_path(const WString& path);

uint32_t system_error_from_errno(int e);
// Records errno as the code last_error() gives.
void note_errno();

}  // namespace wisp::platform
