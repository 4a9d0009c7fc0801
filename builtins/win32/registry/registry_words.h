// The words of the registry built-ins: root key names, the 64-bit view suffix, value type words.
// Kept free of Win32 headers so tools outside wisp.exe (names.tsv) can list them.
#pragma once

// X(role, spelling, root): two names per root, roots in lookup order; `root` indexes the
// root table of registry_path.cpp.
#define WISP_REGISTRY_ROOTS(X)                                    \
    X(reg_root_local_machine, "HKEY_LOCAL_MACHINE", 0)            \
    X(reg_root_local_machine_short, "HKLM", 0)                    \
    X(reg_root_classes_root, "HKEY_CLASSES_ROOT", 1)              \
    X(reg_root_classes_root_short, "HKCR", 1)                     \
    X(reg_root_current_config, "HKEY_CURRENT_CONFIG", 2)          \
    X(reg_root_current_config_short, "HKCC", 2)                   \
    X(reg_root_current_user, "HKEY_CURRENT_USER", 3)              \
    X(reg_root_current_user_short, "HKCU", 3)                     \
    X(reg_root_users, "HKEY_USERS", 4)                            \
    X(reg_root_users_short, "HKU", 4)

#define WISP_REGISTRY_VIEW_SUFFIX "64"

// X(role, spelling, registry type number)
#define WISP_REGISTRY_TYPES(X)                         \
    X(reg_type_string, "REG_SZ", 1)                    \
    X(reg_type_expand_string, "REG_EXPAND_SZ", 2)      \
    X(reg_type_multi_string, "REG_MULTI_SZ", 7)        \
    X(reg_type_dword, "REG_DWORD", 4)                  \
    X(reg_type_qword, "REG_QWORD", 11)                 \
    X(reg_type_binary, "REG_BINARY", 3)
