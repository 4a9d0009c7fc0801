// Finding processes by name or identifier in a tool-help snapshot of the process list.
#pragma once

#include <cstdint>
#include <vector>

#include "base/wstring.h"
#include "platform/win32/win32_raii.h"

namespace wisp {

struct ProcessEntry {
    DWORD id = 0;
    WString exeName;  // file name and extension of the image
};

// Every process in snapshot order; false when the process list cannot be read.
bool snapshot_processes(std::vector<ProcessEntry>& out);

enum class LookupResult { Found, NotFound, Failed };

// The first process whose executable name equals `reference` (case-insensitive) or, when
// `reference` is all digits, whose identifier it spells.
LookupResult find_process(const WString& reference, DWORD& id);

bool same_name(const WString& a, const wchar_t* b);

}  // namespace wisp
