// errno to the Windows error numbers that platform/files.h reports, for the POSIX halves.
#pragma once

#include <cstdint>

namespace wisp::platform {

uint32_t system_error_from_errno(int e);
// Records errno as the code last_error() gives.
void note_errno();

}  // namespace wisp::platform
