// The settings group's built-in handlers; none are written yet, so its rows report "not available".
#include "builtins/api.h"

namespace wisp {

void install_settings_builtins() {
    install_builtins(BuiltinGroup::settings, {});
}

}  // namespace wisp
