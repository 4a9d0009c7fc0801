// The windows group's handlers, one list per file; windows_builtins.cpp installs them all.
#pragma once

#include <span>

#include "builtins/api.h"

namespace wisp {

std::span<const BuiltinBinding> window_query_bindings();
std::span<const BuiltinBinding> window_action_bindings();
std::span<const BuiltinBinding> window_wait_bindings();

}  // namespace wisp
