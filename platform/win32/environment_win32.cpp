// Environment changes on Windows.
#include <windows.h>

#include "platform/environment.h"
#include "platform/win32/win32_raii.h"

namespace wisp::platform {

// A null `value` deletes the variable, while a pointer to an empty text is passed on as an empty
// value.
bool set_environment(const WString& name, const WString* value) {
    return SetEnvironmentVariableW(win32::wide(name), value ? win32::wide(*value) : nullptr) != 0;
}

bool broadcast_environment_change() {
    DWORD_PTR answer = 0;
    // The 15000 ms limit applies to each window in turn.
    return SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, LPARAM(L"Environment"), SMTO_BLOCK, 15000,
                               &answer) != 0;
}

}  // namespace wisp::platform
