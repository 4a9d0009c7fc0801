// Network drives: connecting, disconnecting and reading a drive's remote name.
#include "builtins/win32/system/system_builtins.h"

#include <winnetwk.h>

#include "builtins/win32/system/system_words.h"
#include "platform/platform.h"

namespace wisp {

namespace {

// Error values of the connect built-in by system code; any other code is 1.
constexpr struct {
    DWORD code;
    // Two system codes share the value 3, so a script can't tell them apart.
    int32_t error;
} kMapErrors[] = {
    {ERROR_ACCESS_DENIED, 2}, {ERROR_ALREADY_ASSIGNED, 3}, {ERROR_DEVICE_ALREADY_REMEMBERED, 3},
    {ERROR_BAD_DEVICE, 4},    {ERROR_BAD_NET_NAME, 5},     {ERROR_INVALID_PASSWORD, 6},
};

// Connects `remote` to a device and gives 1, or the name of the chosen device when the script
// passed "*". The result is set to 0 first, which is what each failure leaves behind.
int32_t drive_map(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    result.set_int32(0);
    const WString device = args[0].text(), remote = args[1].text();
    const bool anyDrive = device == u"*";
    const DWORD flags = args.size() > 2 ? DWORD(args[2].to_int64()) : 0;
    WString user, password;
    if (args.size() > 3) user = args[3].text();
    if (args.size() > 4) password = args[4].text();
    NETRESOURCEW resource{};
    const WString prefix(u"" WISP_PRINTER_PORT_PREFIX);
    // The length is tested before the prefix is copied out, so a shorter name isn't read past its
    // end. Upper-casing makes the match ignore case: "lpt1" gives "LPT" and is connected as a
    // printer, "X:" as a disk.
    const bool printer = device.length() >= prefix.length() &&
                         platform::upper_cased(WString(device.c_str(), prefix.length())) == prefix;
    resource.dwType = printer ? RESOURCETYPE_PRINT : RESOURCETYPE_DISK;
    // A null local name connects without a device; for "*" the CONNECT_REDIRECT flag below makes
    // Windows pick one.
    resource.lpLocalName = device.empty() || anyDrive ? nullptr : const_cast<wchar_t*>(win32::wide(device));
    resource.lpRemoteName = const_cast<wchar_t*>(win32::wide(remote));
    wchar_t access[256] = {};
    DWORD accessSize = 256, outcome = 0;
    // Null asks Windows for the default user or password, so the argument count decides, not
    // whether the text is empty.
    DWORD status = WNetUseConnectionW(nullptr, &resource, args.size() > 4 ? win32::wide(password) : nullptr,
                                      args.size() > 3 ? win32::wide(user) : nullptr, flags | (anyDrive ? CONNECT_REDIRECT : 0),
                                      access, &accessSize, &outcome);
    if (status != NO_ERROR) {
        int32_t error = 1;
        for (const auto& e : kMapErrors)
            if (e.code == status) error = e.error;
        set_call_error(runner, error);
        // The system code is passed on just for unmapped failures: ERROR_BAD_NET_NAME gives error
        // 5 and no extended value.
        if (error == 1) set_call_extended(runner, int32_t(status));
        return kBuiltinDone;
    }
    // CONNECT_LOCALDRIVE tells that `access` holds a local device name; without it the script gets
    // empty text.
    if (anyDrive) result.set_text(outcome & CONNECT_LOCALDRIVE ? win32::from_wide(access) : WString());
    else result.set_int32(1);
    return kBuiltinDone;
}

int32_t drive_unmap(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    const WString name = args[0].text();
    // The profile flag also drops a remembered connection, so it isn't restored at the next logon.
    // TRUE disconnects even while files are open on the drive.
    DWORD status = WNetCancelConnection2W(win32::wide(name), CONNECT_UPDATE_PROFILE, TRUE);
    if (status != NO_ERROR) {
        result.set_int32(0);
        set_call_extended(runner, int32_t(status));
    }
    precise_delay(10);
    return kBuiltinDone;
}

int32_t drive_mapping(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    result.set_text(WString());
    const WString device = args[0].text();
    wchar_t remote[1024];
    // Counted in characters. A longer remote name makes the call fail and ends in the error
    // branch.
    DWORD size = 1024;
    DWORD status = WNetGetConnectionW(win32::wide(device), remote, &size);
    if (status != NO_ERROR) {
        set_call_error(runner, 1);
        set_call_extended(runner, int32_t(status));
        return kBuiltinDone;
    }
    result.set_text(win32::from_wide(remote));
    return kBuiltinDone;
}

}  // namespace

// The extern declaration in the header gives this const array external linkage, which
// system_builtins.cpp needs to reach it.
const BuiltinBinding kNetworkDriveBindings[kNetworkDriveBindingCount] = {
    {BuiltinRole::drive_map, drive_map},
    {BuiltinRole::drive_unmap, drive_unmap},
    {BuiltinRole::drive_mapping, drive_mapping},
};

}  // namespace wisp
