// The files group's built-in handlers; none are written yet, so its rows report "not available".
#include "builtins/api.h"

namespace wisp {

void install_files_builtins() {
    install_builtins(BuiltinGroup::files, {});
}

}  // namespace wisp
