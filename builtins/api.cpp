// The runner services that built-in handlers report through.
#include "builtins/api.h"

namespace wisp {

void set_call_extended(ScriptRunner& runner, const Variant& value) { runner.frame().extendedValue = value; }

int32_t builtin_fatal(ScriptRunner& runner, int32_t code, const WString& detail) {
    runner.report_runtime_error(code, runner.builtinColumn, detail);
    return kBuiltinAbandon;
}

}  // namespace wisp
