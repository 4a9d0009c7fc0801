// Installs the processes family: lookup and control, launching, and the stream functions.
#include <vector>

#include "builtins/win32/processes/process_builtins.h"

namespace wisp {

void install_processes_builtins() {
    std::vector<BuiltinBinding> bindings;
    using Table = std::span<const BuiltinBinding>;
    for (Table table : {Table(kStreamBindings), Table(kLaunchBindings), Table(kControlBindings)})
        bindings.insert(bindings.end(), table.begin(), table.end());
    install_builtins(BuiltinGroup::processes, bindings);
}

}  // namespace wisp
