// The controls group: basic control functions, control commands, list and tree views.
#include <vector>

#include "builtins/api.h"
#include "builtins/win32/controls/control_bindings.h"

namespace wisp {

void install_controls_builtins() {
    std::vector<BuiltinBinding> bindings;
    for (auto part : {control_basic_bindings(), control_command_bindings(), control_view_bindings()})
        bindings.insert(bindings.end(), part.begin(), part.end());
    install_builtins(BuiltinGroup::controls, bindings);
}

}  // namespace wisp
