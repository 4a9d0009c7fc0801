// Reading per-user registry values (the include path); the portable build has no registry.
#pragma once

#include "base/wstring.h"

namespace wisp::platform {

// A string value under HKEY_CURRENT_USER\<keyPath>; false when the key or value is missing or not a string.
bool read_user_registry_string(const WString& keyPath, const WString& valueName, WString& value);

}  // namespace wisp::platform
