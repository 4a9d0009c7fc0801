// The tray group's built-in handlers; none are written yet, so its rows report "not available".
#include "builtins/api.h"

namespace wisp {

void install_tray_builtins() {
    install_builtins(BuiltinGroup::tray, {});
}

}  // namespace wisp
