// The windows group: the queries, actions and waits on top-level windows.
#include <vector>

#include "builtins/api.h"
#include "builtins/win32/windows/window_bindings.h"

namespace wisp {

void install_windows_builtins() {
    std::vector<BuiltinBinding> bindings;
    for (auto part : {window_query_bindings(), window_action_bindings(), window_wait_bindings()})
        bindings.insert(bindings.end(), part.begin(), part.end());
    install_builtins(BuiltinGroup::windows, bindings);
}

}  // namespace wisp
