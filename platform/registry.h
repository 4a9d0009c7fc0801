// Registry reads of the core (the include path, the language macros); the portable build has no registry.
#pragma once

#include "base/wstring.h"

namespace wisp::platform {

enum class RegistryRoot { LocalMachine, CurrentUser };
// Reads a value's raw data into `buffer` (`units` units, left as it is on failure).
void read_registry_raw(RegistryRoot root, const char16_t* subkey, const char16_t* valueName, char16_t* buffer,
                       int32_t units);

// A string value under HKEY_CURRENT_USER\<keyPath>; false when the key or value is missing or not a string.
bool read_user_registry_string(const WString& keyPath, const WString& valueName, WString& value);

}  // namespace wisp::platform
