// The processes family's pieces: each file defines its built-ins' bindings, installed together.
#pragma once

#include "builtins/api.h"
#include "platform/win32/win32_raii.h"

namespace wisp {

constexpr int kStreamBindingCount = 4;
constexpr int kLaunchBindingCount = 6;
constexpr int kControlBindingCount = 7;
extern const BuiltinBinding kStreamBindings[kStreamBindingCount];
extern const BuiltinBinding kLaunchBindings[kLaunchBindingCount];
extern const BuiltinBinding kControlBindings[kControlBindingCount];

// Waits until the process behind `process` ends (timers and events keep running); its exit
// code, or -1 without a handle. Closes the handle.
int32_t wait_for_exit(ScriptRunner& runner, HANDLE process);

}  // namespace wisp
