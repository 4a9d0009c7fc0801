// The dynamic group's built-in handlers; none are written yet, so its rows report "not available".
#include "builtins/api.h"

namespace wisp {

void install_dynamic_builtins() {
    install_builtins(BuiltinGroup::dynamic, {});
}

}  // namespace wisp
