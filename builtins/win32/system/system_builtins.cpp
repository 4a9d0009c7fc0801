// Installs the system family: drives, network drives, the clipboard, and the machine's sound,
// memory, power and input functions.
#include <vector>

#include "builtins/win32/system/system_builtins.h"

namespace wisp {

void install_system_builtins() {
    std::vector<BuiltinBinding> bindings;
    using Table = std::span<const BuiltinBinding>;
    for (Table table : {Table(kDriveBindings), Table(kNetworkDriveBindings), Table(kClipboardBindings), Table(kMachineBindings)})
        bindings.insert(bindings.end(), table.begin(), table.end());
    install_builtins(BuiltinGroup::system, bindings);
}

}  // namespace wisp
