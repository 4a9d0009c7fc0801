// The environment built-ins of the settings group.
#pragma once

#include "builtins/api.h"

namespace wisp {

int32_t env_variable_read(ScriptRunner& runner, std::span<Variant> args, Variant& result);
int32_t env_variable_write(ScriptRunner& runner, std::span<Variant> args, Variant& result);
int32_t env_change_broadcast(ScriptRunner& runner, std::span<Variant> args, Variant& result);

}  // namespace wisp
