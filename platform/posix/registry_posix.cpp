// Registry reads on POSIX: there is no registry, so every value is missing.
#include "platform/registry.h"

namespace wisp::platform {

bool read_user_registry_string(const WString&, const WString&, WString&) { return false; }

}  // namespace wisp::platform
