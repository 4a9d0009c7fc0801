// The environment: reading and changing this process's variables and telling other programs.
#pragma once

#include "base/wstring.h"

namespace wisp::platform {

bool get_environment(const WString& name, WString& value);

// A null value removes the variable.
bool set_environment(const WString& name, const WString* value);
// The settings-changed broadcast of the environment area (15 s timeout); POSIX has no one to
// tell and reports failure.
bool broadcast_environment_change();

}  // namespace wisp::platform
