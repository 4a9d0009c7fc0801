// The system family's pieces: each file defines its built-ins' bindings, installed together.
#pragma once

#include "builtins/api.h"
#include "platform/win32/win32_raii.h"

namespace wisp {

constexpr int kDriveBindingCount = 10;
constexpr int kNetworkDriveBindingCount = 3;
constexpr int kClipboardBindingCount = 2;
constexpr int kMachineBindingCount = 7;
extern const BuiltinBinding kDriveBindings[kDriveBindingCount];
extern const BuiltinBinding kNetworkDriveBindings[kNetworkDriveBindingCount];
extern const BuiltinBinding kClipboardBindings[kClipboardBindingCount];
extern const BuiltinBinding kMachineBindings[kMachineBindingCount];

// Byte counts of the drive-space built-ins are given in MiB, of the memory status in KiB.
constexpr double kSpaceScale = 1.0 / (1024.0 * 1024.0);
constexpr double kMemoryScale = 1.0 / 1024.0;

// Upper-cased text compared with an ASCII word, for the words of system_words.h.

}  // namespace wisp
