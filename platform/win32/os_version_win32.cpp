// The version record from GetVersionExW, the WOW64 query and the native system information.
#include <windows.h>

#include "platform/os_version.h"

namespace wisp {

namespace {

OsVersionInfo query_os_version() {
    OsVersionInfo info;
    OSVERSIONINFOEXW version = {};
    // The size tells the system which form of the record it gets, so it must be set before the
    // call.
    version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version));
#pragma GCC diagnostic pop
    info.major = version.dwMajorVersion;
    info.minor = version.dwMinorVersion;
    info.build = version.dwBuildNumber;
    WString pack(reinterpret_cast<const char16_t*>(version.szCSDVersion));
    // Trims the service pack text: "Service Pack 1, " becomes "Service Pack 1". The second loop
    // stops at `start`, so a text of blanks alone ends up empty.
    int32_t start = 0;
    while (start < pack.length() && is_ascii_space(pack[start])) ++start;
    int32_t end = pack.length();
    while (end > start && (pack[end - 1] == u' ' || pack[end - 1] == u'.' || pack[end - 1] == u',')) --end;
    info.servicePack = pack.substr(start, end - start);
    derive_os_flags(info, version.wProductType == VER_NT_WORKSTATION, version.wSuiteMask);

    using IsWow64Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
    using NativeInfoFn = void(WINAPI*)(LPSYSTEM_INFO);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    // Looked up at run time, so the program still starts where kernel32 lacks the function;
    // `wow64` then stays FALSE.
    auto isWow64 = reinterpret_cast<IsWow64Fn>(reinterpret_cast<void*>(GetProcAddress(kernel, "IsWow64Process")));
    BOOL wow64 = FALSE;
    if (isWow64) isWow64(GetCurrentProcess(), &wow64);
    // WOW64 runs 32-bit processes on 64-bit Windows, so a yes also answers for the system.
    info.is64BitOs = wow64 != FALSE;
    SYSTEM_INFO system = {};
    auto nativeInfo =
        reinterpret_cast<NativeInfoFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "GetNativeSystemInfo")));
    // Under WOW64 GetSystemInfo describes the emulated 32-bit processor; only the native call
    // names the real one.
    if (wow64 && nativeInfo) nativeInfo(&system);
    else GetSystemInfo(&system);
    info.processorArchitecture = system.wProcessorArchitecture;
    return info;
}

}  // namespace

const OsVersionInfo& os_version() {
    // The query runs once, at the first call, and the reference stays valid until the program
    // ends.
    static const OsVersionInfo info = query_os_version();
    return info;
}

}  // namespace wisp
