// System facts that the numeric built-ins and the macros read: folders, names, the desktop, the
// network, the registry and the clock; win32/ and posix/ implement it.
#pragma once

#include <cstdint>
#include <vector>

#include "base/wstring.h"

namespace wisp::platform {

constexpr int32_t kSystemTextUnits = 260;  // the buffer of every text query, terminator included

// Special folder by CSIDL (SHGetFolderPathW, current path); empty on failure.
WString special_folder(int32_t csidl);
WString windows_folder();
// The system folder; under WOW64 the 32-bit one, looked up at the moment of the call.
WString system_folder(bool wow64);
WString computer_name();
WString user_name();
WString temp_folder();  // as the system gives it, trailing separator included
WString keyboard_layout_name();
uint32_t process_id();
// Milliseconds field of the local time.
int32_t local_milliseconds();

enum class DesktopFact { Width, Height, BitsPerPixel, RefreshRate };
int32_t desktop_fact(DesktopFact fact);

// The IPv4 addresses of this host by its own name, in the resolver's order; false when the
// name cannot be had or resolved.
bool host_addresses(std::vector<WString>& addresses);

// Whether `handle` names a live window.
bool is_window(uint32_t handle);

}  // namespace wisp::platform
