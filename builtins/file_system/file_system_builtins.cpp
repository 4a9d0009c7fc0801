// The file_system group's built-in handlers; none are written yet, so its rows report "not available".
#include "builtins/api.h"

namespace wisp {

void install_file_system_builtins() {
    install_builtins(BuiltinGroup::file_system, {});
}

}  // namespace wisp
