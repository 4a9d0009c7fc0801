// The runner services that built-in handlers report through.
#include "builtins/api.h"

namespace wisp {

void set_call_error(ScriptRunner& runner, int32_t value) { runner.frame().errorValue = value; }

void set_call_extended(ScriptRunner& runner, const Variant& value) { runner.frame().extendedValue = value; }

void set_call_extended(ScriptRunner& runner, int32_t value) { runner.frame().extendedValue.set_int32(value); }

int32_t builtin_fatal(ScriptRunner& runner, int32_t code, const WString& detail) {
    runner.report_runtime_error(code, runner.builtinColumn, detail);
    return kBuiltinAbandon;
}

}  // namespace wisp
