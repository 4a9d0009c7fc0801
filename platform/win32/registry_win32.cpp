// Registry reads of the core on Win32.
#include "platform/registry.h"

#include <vector>

#include "platform/win32/win32_raii.h"

namespace wisp::platform {

// A missing key or value, a type other than the two text types, or a failed read returns false and
// leaves value unchanged. REG_EXPAND_SZ text comes back with its %NAME% parts unexpanded.
bool read_user_registry_string(const WString& keyPath, const WString& valueName, WString& value) {
    win32::RegistryKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, win32::wide(keyPath), 0, KEY_READ, key.out()) != ERROR_SUCCESS) return false;
    const wchar_t* name = win32::wide(valueName);
    DWORD type = 0, size = 0;
    bool ok = RegQueryValueExW(key.get(), name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
              (type == REG_SZ || type == REG_EXPAND_SZ);
    if (ok) {
        // The first query gave the size in bytes, and the extra unit also covers an odd byte
        // count. For "ab" stored with its terminator, size is 6, the buffer gets 4 units, and the
        // trim below leaves 2.
        std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, 0);
        DWORD got = DWORD(data.size() * sizeof(wchar_t));
        ok = RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got) == ERROR_SUCCESS;
        if (ok) {
            size_t units = got / sizeof(wchar_t);
            while (units > 0 && data[units - 1] == 0) --units;  // the stored terminator, if any
            value = win32::from_wide(data.data(), int32_t(units));
        }
    }
    return ok;
}

void read_registry_raw(RegistryRoot root, const char16_t* subkey, const char16_t* valueName, char16_t* buffer,
                       int32_t units) {
    win32::RegistryKey key;
    HKEY base = root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    if (RegOpenKeyExW(base, win32::wide(subkey), 0, KEY_QUERY_VALUE, key.out()) != ERROR_SUCCESS) return;
    // The registry counts in bytes, so a buffer of 260 units is offered as 520.
    DWORD size = DWORD(units) * sizeof(wchar_t);
    RegQueryValueExW(key.get(), win32::wide(valueName), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
}

}  // namespace wisp::platform
