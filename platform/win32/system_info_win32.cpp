// System facts on Windows: shell folders, names, desktop, Winsock, registry, windows, counters.
#include <winsock2.h>
#include <windows.h>
#include <shlobj.h>

#include "platform/system_info.h"
#include "platform/win32/win32_raii.h"

namespace wisp::platform {

namespace {

using Buffer = wchar_t[kSystemTextUnits];

// The text a query left in `buffer`, when it reported success.
WString buffer_text(const Buffer& buffer, bool ok) {
    // The buffer may hold leftovers after a failed query, so it is read only on success. The
    // bounded length keeps the scan inside the array.
    if (!ok) return WString();
    return WString(reinterpret_cast<const char16_t*>(buffer), int32_t(wcsnlen(buffer, kSystemTextUnits - 1)));
}

// A length-returning folder query: 0 is failure, kSystemTextUnits or more does not fit.
bool fits(UINT length) { return length > 0 && length < UINT(kSystemTextUnits); }

// Has the signature of GetSystemWow64DirectoryW and its failure result, so system_folder can call
// through the pointer without a null check and gets an empty text.
UINT WINAPI no_folder(LPWSTR, UINT) { return 0; }

}  // namespace

// The null token selects the current user, and SHGFP_TYPE_CURRENT the folder's present place
// rather than its default one.
WString special_folder(int32_t csidl) {
    Buffer buffer = {};
    bool ok = SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer));
    return buffer_text(buffer, ok);
}

WString windows_folder() {
    Buffer buffer = {};
    return buffer_text(buffer, fits(GetWindowsDirectoryW(buffer, kSystemTextUnits)));
}

// The 64-bit case is looked up at run time, so an absent export gives an empty text instead of a
// failed start. The library owner lives until the return, which keeps the function loaded during
// the call.
WString system_folder(bool wow64) {
    Buffer buffer = {};
    if (!wow64) return buffer_text(buffer, fits(GetSystemDirectoryW(buffer, kSystemTextUnits)));
    using FolderFn = UINT(WINAPI*)(LPWSTR, UINT);
    FolderFn query = &no_folder;
    win32::Library library(LoadLibraryW(L"kernel32.dll"));
    if (library) {
        if (auto found = GetProcAddress(library.get(), "GetSystemWow64DirectoryW"))
            query = reinterpret_cast<FolderFn>(reinterpret_cast<void*>(found));
    }
    return buffer_text(buffer, fits(query(buffer, kSystemTextUnits)));
}

WString computer_name() {
    Buffer buffer = {};
    // In and out: the capacity goes in, the length comes out. The function returns a success flag
    // rather than a length, so fits() doesn't apply.
    DWORD size = kSystemTextUnits;
    return buffer_text(buffer, GetComputerNameW(buffer, &size) != 0);
}

WString user_name() {
    Buffer buffer = {};
    DWORD size = kSystemTextUnits;
    return buffer_text(buffer, GetUserNameW(buffer, &size) != 0);
}

WString temp_folder() {
    Buffer buffer = {};
    // Unlike the folder queries above, GetTempPathW takes the size first. Its result ends with a
    // backslash.
    return buffer_text(buffer, fits(GetTempPathW(kSystemTextUnits, buffer)));
}

// The name is the layout identifier as eight hex digits, such as "00000409" for U.S. English.
WString keyboard_layout_name() {
    wchar_t name[KL_NAMELENGTH] = {};
    if (!GetKeyboardLayoutNameW(name)) return WString();
    return win32::from_wide(name);
}

uint32_t process_id() { return GetCurrentProcessId(); }

// Only the millisecond part of the current second, 0 to 999.
int32_t local_milliseconds() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return now.wMilliseconds;
}

int32_t desktop_fact(DesktopFact fact) {
    HWND desktop = GetDesktopWindow();
    if (fact == DesktopFact::Width || fact == DesktopFact::Height) {
        RECT r{};
        GetWindowRect(desktop, &r);
        // The desktop window starts at 0,0, so its right and bottom edges are the width and height
        // of the primary screen.
        return fact == DesktopFact::Width ? r.right : r.bottom;
    }
    win32::WindowDc dc(desktop);
    // Any fact besides the two sizes and BitsPerPixel is answered with the refresh rate.
    return GetDeviceCaps(dc.get(), fact == DesktopFact::BitsPerPixel ? BITSPIXEL : VREFRESH);
}

// Appends the IPv4 addresses of this machine's own host name; what addresses held before stays.
// False means that Winsock or the name lookup failed.
bool host_addresses(std::vector<WString>& addresses) {
    WSADATA data;
    if (WSAStartup(0x0101, &data) != 0) return false;
    char name[256] = {};
    const hostent* host = gethostname(name, sizeof name) == 0 ? gethostbyname(name) : nullptr;
    if (host) {
        // The list ends with a null pointer and belongs to Winsock, so it must be read before
        // WSACleanup. The text of inet_ntoa lies in a buffer that the next call reuses, hence the
        // conversion in each round.
        for (char** entry = host->h_addr_list; *entry; ++entry) {
            in_addr address;
            memcpy(&address, *entry, sizeof address);
            const char* text = inet_ntoa(address);
            addresses.push_back(from_ascii(text ? text : ""));
        }
    }
    WSACleanup();
    return host != nullptr;
}


// Window handles carry 32 significant bits even in 64-bit processes, so widening through uintptr_t
// loses nothing.
bool is_window(uint32_t handle) { return IsWindow(reinterpret_cast<HWND>(uintptr_t(handle))) != 0; }



}  // namespace wisp::platform
