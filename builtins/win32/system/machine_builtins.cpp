// The machine: beeps, sound files, the volume, memory status, shutdown and power states, the
// administrator test, and blocking input.
#include "builtins/win32/system/system_builtins.h"

#include <mmsystem.h>

#include "values/array_block.h"

namespace wisp {

namespace {

// Script built-ins that hand their arguments to Win32 calls for sound, memory, power, rights and
// input. They run independently and share no state in this process beyond the MCI alias that one
// sound_play call leaves open for the next. Arguments arrive as a span whose size tells which
// optional ones were passed, and outcomes go back through the result and the runner's error and
// extended values. The table at the end ties each function to its role.
int32_t beep(ScriptRunner&, std::span<Variant> args, Variant&) {
    const DWORD frequency = args.size() > 0 ? DWORD(args[0].to_int64()) : 500;
    const DWORD duration = args.size() > 1 ? DWORD(args[1].to_int64()) : 1000;
    Beep(frequency, duration);
    return kBuiltinDone;
}

// Zero means success, as with mciSendStringW itself. The command's reply goes to `answer`, whose
// size counts characters, not bytes.
DWORD mci(const WString& command, wchar_t* answer = nullptr, UINT answerSize = 0) {
    return mciSendStringW(win32::wide(command), answer, answerSize, nullptr);
}

int32_t sound_play(ScriptRunner&, std::span<Variant> args, Variant&) {
    // The previous sound's alias is closed whenever it is still open, playing or not, so the
    // next open under the same alias can succeed.
    wchar_t mode[64] = {};
    // The status query fails when no device is open under the alias, so its success is the test
    // for something to close.
    if (mci(WString(u"status wisp_sound mode"), mode, 64) == 0) mci(WString(u"close wisp_sound"));
    const WString file = args[0].text();
    // An empty file name therefore just stops the previous sound.
    if (file.empty()) return kBuiltinDone;
    // The quotes keep a path with spaces together as one MCI argument.
    if (mci(WString(u"open \"") + file + WString(u"\" alias wisp_sound")) != 0) return kBuiltinDone;
    const bool wait = args.size() > 1 && args[1].to_int32() == 1;
    if (wait) {
        // With "wait" the command returns after playback, so the alias can be closed at once.
        // Closing after the plain play below would cut the sound off, so there it stays open until
        // the next call.
        mci(WString(u"play wisp_sound wait"));
        mci(WString(u"close wisp_sound"));
    } else {
        mci(WString(u"play wisp_sound"));
    }
    return kBuiltinDone;
}

int32_t sound_volume(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    const int32_t percent = args[0].to_int32();
    result.set_int32(0);
    if (percent < 0 || percent > 100) {
        set_call_error(runner, 1);
        return kBuiltinDone;
    }
    // The scale runs from 0 to 0xFFFF: 50 gives 3276750 / 100 = 32767 (0x7FFF). The call takes the
    // left channel in the low word and the right in the high word, so both get the same value,
    // here 0x7FFF7FFF.
    const DWORD half = DWORD(percent) * 0xFFFF / 100;
    // Without an audio device the call fails: reported, not taken for success.
    if (MMRESULT status = waveOutSetVolume(reinterpret_cast<HWAVEOUT>(0), half | (half << 16)); status != MMSYSERR_NOERROR) {
        set_call_error(runner, 2);
        set_call_extended(runner, int32_t(status));
        return kBuiltinDone;
    }
    result.set_int32(1);
    return kBuiltinDone;
}

int32_t memory_status(ScriptRunner&, std::span<Variant>, Variant& result) {
    Sleep(0);
    MEMORYSTATUSEX status{};
    // GlobalMemoryStatusEx fails unless the structure's size is filled in first.
    status.dwLength = sizeof status;
    GlobalMemoryStatusEx(&status);
    // The first value is a percentage and stays unscaled; the byte counts become KiB, so 1048576
    // bytes read as 1024.0. Scripts see these by index, so the order is part of the interface.
    const double values[] = {double(status.dwMemoryLoad),
                             double(status.ullTotalPhys) * kMemoryScale,
                             double(status.ullAvailPhys) * kMemoryScale,
                             double(status.ullTotalPageFile) * kMemoryScale,
                             double(status.ullAvailPageFile) * kMemoryScale,
                             double(status.ullTotalVirtual) * kMemoryScale,
                             double(status.ullAvailVirtual) * kMemoryScale};
    const int32_t size = int32_t(std::size(values));
    result.set_array(ArrayBlock::create(std::span<const int32_t>(&size, 1)));
    for (int32_t i = 0; i < size; ++i) result.array()->element(i).set_double(values[i]);
    return kBuiltinDone;
}

// The values up to 16 equal the EWX_ bits of ExitWindowsEx, which lets system_shutdown pass its
// flags on unchanged. Standby and hibernate are this built-in's own and must be given alone.
enum : uint32_t {
    kShutdownPowerDown = 1,
    kShutdownRestart = 2,
    kShutdownForce = 4,
    kShutdownPowerOff = 8,
    kShutdownForceHung = 16,
    kShutdownStandby = 32,
    kShutdownHibernate = 64,
};

// Enables the shutdown privilege of the process token; false when that leaves an error code.
bool enable_shutdown_privilege() {
    win32::ScopedHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.out())) return false;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid)) return false;
    // AdjustTokenPrivileges can return success without granting the privilege and reports that
    // through the last error, so the code is cleared before and tested after the call.
    SetLastError(0);
    AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr);
    return GetLastError() == 0;
}

int32_t system_shutdown(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    const uint32_t flags = uint32_t(args[0].to_int64());
    const DWORD reason = args.size() > 1 ? DWORD(args[1].to_int64()) | SHTDN_REASON_FLAG_PLANNED : SHTDN_REASON_FLAG_USER_DEFINED;
    bool done = enable_shutdown_privilege();
    if (done) {
        // Compared for equality, not as bits. The rest splits by bit: 6 (restart and force) starts
        // a forced system restart, while 0 reaches ExitWindowsEx and logs the user off.
        if (flags == kShutdownStandby || flags == kShutdownHibernate) {
            done = SetSystemPowerState(flags == kShutdownStandby, FALSE);
        } else if (flags & (kShutdownPowerDown | kShutdownRestart | kShutdownPowerOff)) {
            done = InitiateSystemShutdownExW(nullptr, nullptr, 0, (flags & (kShutdownForce | kShutdownForceHung)) != 0,
                                             (flags & kShutdownRestart) != 0, reason);
        } else {
            done = ExitWindowsEx(flags, reason);
        }
    }
    // The result is written on failure alone. GetLastError must come from the step that failed, so
    // no other system call belongs between it and this point.
    if (!done) {
        result.set_int32(0);
        set_call_error(runner, int32_t(GetLastError()));
    }
    return kBuiltinDone;
}

struct ServiceHandleTraits {
    using Value = SC_HANDLE;
    // OpenSCManagerW reports failure with a null handle.
    static Value invalid() { return nullptr; }
    static void close(Value v) { CloseServiceHandle(v); }
};

int32_t user_is_admin(ScriptRunner&, std::span<Variant>, Variant& result) {
    result.set_int32(0);
    // Asking for the lock right is the test itself: an account without administrator rights is
    // refused here, and the result stays 0.
    win32::Owned<ServiceHandleTraits> manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_LOCK));
    if (!manager) return kBuiltinDone;
    if (SC_LOCK lock = LockServiceDatabase(manager.get())) {
        UnlockServiceDatabase(lock);
        // A lock held by someone else still proves that this process had the right to ask for it.
        result.set_int32(1);
    } else if (GetLastError() == ERROR_SERVICE_DATABASE_LOCKED) {
        result.set_int32(1);
    }
    return kBuiltinDone;
}

int32_t input_switch(ScriptRunner&, std::span<Variant> args, Variant& result) {
    result.set_int32(BlockInput(args[0].to_bool()) ? 1 : 0);
    return kBuiltinDone;
}

}  // namespace

// The size comes from the header, so a new row needs kMachineBindingCount raised as well; a count
// larger than the rows would leave empty bindings at the end.
const BuiltinBinding kMachineBindings[kMachineBindingCount] = {
    {BuiltinRole::beep, beep},
    {BuiltinRole::sound_play, sound_play},
    {BuiltinRole::sound_volume, sound_volume},
    {BuiltinRole::memory_status, memory_status},
    {BuiltinRole::system_shutdown, system_shutdown},
    {BuiltinRole::user_is_admin, user_is_admin},
    {BuiltinRole::input_switch, input_switch},
};

}  // namespace wisp
