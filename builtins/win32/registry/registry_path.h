// Key paths of the registry built-ins: parsing, and opening the key they name.
#pragma once

#include "builtins/api.h"
#include "platform/win32/win32_raii.h"

namespace wisp {

// An open key: the key itself and, for a remote path, the connected root it hangs from.
struct OpenKey {
    win32::RegistryKey remoteRoot;
    win32::RegistryKey key;
    HKEY root = nullptr;  // the root the subkey is relative to (local or connected)
    WString subkey;       // without trailing backslashes; empty for the root itself
    REGSAM view = 0;      // KEY_WOW64_64KEY for the 64-bit view on 64-bit Windows
};

// Error values of the registry built-ins.
enum : int32_t {
    kRegistryCannotOpen = 1,
    kRegistryBadRoot = 2,
    kRegistryNoRemote = 3,
    kRegistryNoValue = -1,
    kRegistryBadData = -2,
};

// Parses `path`, connects to a remote computer when it names one, and opens (or with `create`
// creates) the key with `access`. On failure sets the error and extended values and returns false.
bool open_key(ScriptRunner& runner, const WString& path, REGSAM access, bool create, OpenKey& out);

}  // namespace wisp
