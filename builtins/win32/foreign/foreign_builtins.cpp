// Installs the foreign family: DLL calls, native callbacks and memory structures.
#include <vector>

#include "builtins/win32/foreign/foreign_state.h"

namespace wisp {

void install_foreign_builtins() {
    install_structure_kind();
    std::vector<BuiltinBinding> bindings;
    using Table = std::span<const BuiltinBinding>;
    for (Table table : {Table(kDllBindings), Table(kCallbackBindings), Table(kStructureBindings)})
        bindings.insert(bindings.end(), table.begin(), table.end());
    install_builtins(BuiltinGroup::foreign, bindings);
}

}  // namespace wisp
