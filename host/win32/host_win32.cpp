// Start-up services on Windows: foreground lock, Open File dialog, administrator test and relaunch.
#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

#include "host/host_platform.h"
#include "host/startup.h"
#include "platform/platform.h"
#include "platform/win32/win32_raii.h"

namespace wisp::host_platform {

namespace {
using win32::wide;
// Start-up helpers that wrap single Windows services and pass plain values back to portable code.
// The theme query and the foreground lock come in pairs: the first call of a pair takes something,
// the library kept in this variable or the saved timeout, and the second gives it back. The other
// functions keep nothing between calls.
win32::Library themeLibrary;
}  // namespace

int32_t theme_query() {
    themeLibrary.reset(LoadLibraryW(L"uxtheme.dll"));
    // A missing library or a missing function gives 0, the same answer as themes being inactive.
    if (!themeLibrary) return 0;
    using Query = BOOL(WINAPI*)();
    auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(GetProcAddress(themeLibrary.get(), "IsThemeActive")));
    return query ? int32_t(query()) : 0;
}

void release_theme_query() { themeLibrary.reset(); }

uint32_t save_and_clear_foreground_lock() {
    DWORD saved = 0;
    // If this read fails, saved keeps its 0, and 0 is what a later restore sets.
    SystemParametersInfoW(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &saved, 0);
    // For this action the value travels in the pointer argument itself, so nullptr means a timeout
    // of 0. SPIF_SENDCHANGE announces the change without writing it to the user's profile.
    SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, SPIF_SENDCHANGE);
    return saved;
}

void restore_foreground_lock(uint32_t saved) {
    SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, reinterpret_cast<PVOID>(uintptr_t(saved)), SPIF_SENDCHANGE);
}

bool choose_script_file(WString& path) {
    wchar_t buffer[MAX_PATH] = {0};
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    // The list is pairs of label and pattern ended by an empty string; the literal's own
    // terminator supplies that second zero.
    dialog.lpstrFilter = L"Wisp scripts (*.wsp)\0*.wsp\0All files (*.*)\0*.*\0";
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = buffer;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrTitle = L"Run script";
    dialog.lpstrDefExt = L"wsp";
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    // Cancelling and a dialog error both end here, with path left untouched.
    if (!GetOpenFileNameW(&dialog)) return false;
    path = win32::from_wide(buffer);
    return true;
}

// Full path, one trailing backslash dropped, then the long form through the shell namespace.
WString normalise_script_path(const WString& path) {
    WString full = platform::full_path(path);
    if (full.length() > 1 && full.back() == u'\\') full.resize(full.length() - 1);
    if (full.length() >= MAX_PATH) return full;  // beyond what the shell's parsing takes
    win32::ComPtr<IShellFolder> desktop;
    if (FAILED(SHGetDesktopFolder(desktop.out()))) return full;
    WString result = full;
    PIDLIST_RELATIVE items = nullptr;
    // ParseDisplayName takes a writable buffer, so it gets a copy and full stays intact as the
    // fallback result.
    WString input = full;
    if (SUCCEEDED(desktop->ParseDisplayName(nullptr, nullptr, reinterpret_cast<LPWSTR>(input.mutable_data()), nullptr,
                                            &items, nullptr))) {
        wchar_t buffer[MAX_PATH];
        if (SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(items), buffer))
            result = win32::from_wide(buffer);
        CoTaskMemFree(items);
    }
    return result;
}

bool is_administrator() {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_LOCK);
    if (!manager) return false;
    bool admin = false;
    SC_LOCK lock = LockServiceDatabase(manager);
    if (lock) {
        UnlockServiceDatabase(lock);
        admin = true;
    } else {
        // A database already locked by someone else still proves the right to lock it. The error
        // is read before CloseServiceHandle, which could replace it.
        admin = GetLastError() == ERROR_SERVICE_DATABASE_LOCKED;
    }
    CloseServiceHandle(manager);
    return admin;
}

void relaunch_elevated(const WString& parameters, const WString& workingDirectory) {
    WString self = platform::executable_path();
    ShellExecuteW(GetForegroundWindow(), L"runas", wide(self), wide(parameters), wide(workingDirectory), SW_SHOWNORMAL);
}

}  // namespace wisp::host_platform
