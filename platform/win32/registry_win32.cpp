// Registry reads on Win32: one string value of a key under HKEY_CURRENT_USER.
#include "platform/registry.h"

#include <windows.h>

#include <vector>

namespace wisp::platform {

bool read_user_registry_string(const WString& keyPath, const WString& valueName, WString& value) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, reinterpret_cast<const wchar_t*>(keyPath.c_str()), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return false;
    const wchar_t* name = reinterpret_cast<const wchar_t*>(valueName.c_str());
    DWORD type = 0, size = 0;
    bool ok = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
              (type == REG_SZ || type == REG_EXPAND_SZ);
    if (ok) {
        std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, 0);
        DWORD got = DWORD(data.size() * sizeof(wchar_t));
        ok = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got) == ERROR_SUCCESS;
        if (ok) {
            size_t units = got / sizeof(wchar_t);
            while (units > 0 && data[units - 1] == 0) --units;  // the stored terminator, if any
            value = WString(reinterpret_cast<const char16_t*>(data.data()), int32_t(units));
        }
    }
    RegCloseKey(key);
    return ok;
}

}  // namespace wisp::platform
