// The controls group's handlers, one list per file; controls_builtins.cpp installs them all.
#pragma once

#include <windows.h>

#include <span>

#include "base/wstring.h"
#include "builtins/api.h"

namespace wisp {

std::span<const BuiltinBinding> control_basic_bindings();
std::span<const BuiltinBinding> control_command_bindings();
std::span<const BuiltinBinding> control_view_bindings();

// Clicks `control` `count` times at (x, y) of its client area (-1: the middle) with a
// button word; false for an unknown word.
bool click_control(ScriptRunner& runner, HWND control, const WString& button, int32_t count, int32_t x, int32_t y);

}  // namespace wisp
