// Environment changes on POSIX.
#include <stdlib.h>

#include <string>

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/posix/posix_common.h"

namespace wisp::platform {

// Changes this process's variables through libc, recording a code for last_error() on failure. An
// empty name or one containing = is refused up front.
bool set_environment(const WString& name, const WString* value) {
    std::string n = to_utf8(name);
    if (n.empty() || n.find('=') != std::string::npos) {
        set_last_error(kErrorInvalidParameter);
        return false;
    }
    // The 1 replaces an existing value. An empty string sets an empty variable; only null removes
    // it.
    int r = value ? setenv(n.c_str(), to_utf8(*value).c_str(), 1) : unsetenv(n.c_str());
    if (r != 0) note_errno();
    return r == 0;
}

bool broadcast_environment_change() {
    set_last_error(kErrorNotSupported);
    return false;
}

}  // namespace wisp::platform
