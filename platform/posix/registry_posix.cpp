// Registry reads on POSIX: there is no registry, so every value is missing.
#include "platform/registry.h"

namespace wisp::platform {

bool read_user_registry_string(const WString&, const WString&, WString&) { return false; }

void read_registry_raw(RegistryRoot, const char16_t*, const char16_t*, char16_t*, int32_t) {}

}  // namespace wisp::platform
