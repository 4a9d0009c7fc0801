// Changing this process's environment and telling other programs about it (reading is in platform.h).
#pragma once

#include "base/wstring.h"

namespace wisp::platform {

// A null value removes the variable.
bool set_environment(const WString& name, const WString* value);
// The settings-changed broadcast of the environment area (15 s timeout); POSIX has no one to
// tell and reports failure.
bool broadcast_environment_change();

}  // namespace wisp::platform
