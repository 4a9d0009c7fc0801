// Starting programs: directly, under another user's account, or through the shell; with or
// without waiting for them to end, and with their standard streams on pipes when asked.
#include "builtins/win32/processes/process_builtins.h"

#include <shellapi.h>
#include <userenv.h>

#include <vector>

#include "builtins/win32/processes/process_pipes.h"

namespace wisp {

namespace {

// The last arguments shared by every launch: command line, working folder, show state, options.
struct LaunchArgs {
    std::vector<wchar_t> commandLine;  // writable, terminated
    WString folder;
    int32_t show = SW_SHOWNORMAL;
    // Carries both the stream redirection flags and the new-console flag; launch takes each from
    // here.
    uint32_t options = 0;
};

// The extra element copies the terminator, so "abc" gives four characters and an empty string
// still gives one. The copy is needed because CreateProcessW may write into its command line
// buffer.
std::vector<wchar_t> wide_copy(const WString& s) {
    const wchar_t* p = win32::wide(s);
    return std::vector<wchar_t>(p, p + s.length() + 1);
}

// Positions are relative to the command line, and missing trailing arguments keep the defaults.
// process_run_as passes its arguments from the fifth on, so its args[7] is read here as args[3],
// the options.
LaunchArgs read_launch_args(std::span<Variant> args) {
    LaunchArgs a;
    a.commandLine = wide_copy(args[0].text());
    if (args.size() > 1) a.folder = args[1].text();
    if (args.size() > 2) a.show = args[2].to_int32();
    if (args.size() > 3) a.options = uint32_t(args[3].to_int64());
    return a;
}

// What a launch method is handed: everything CreateProcess-like calls take.
struct CreateCall {
    wchar_t* commandLine;
    STARTUPINFOW& startup;
    // True only when the streams are on pipes; otherwise the program inherits none of our handles.
    bool inheritHandles;
    DWORD creationFlags;
    const wchar_t* folder;  // null: the method's default
    PROCESS_INFORMATION& info;
    // Each create method stores the system error here straight after its API call, before clean-up
    // can overwrite it.
    DWORD error = 0;
};

// Sets up the streams, calls `create`, and keeps the pipe set of a started program.
// Failure: error value 1, extended value the system error code.
template <class Create>
bool launch(ScriptRunner& runner, LaunchArgs& a, PROCESS_INFORMATION& info, Create create) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Without this flag wShowWindow would be ignored.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = WORD(a.show);
    ProcessState& state = runner.slot<ProcessState>();
    ChildStreams child;
    std::unique_ptr<PipeSet> set;
    // Pipes are made only if flags remain after normalising. With no set, the program starts with
    // its usual streams.
    if (uint32_t flags = normalise_redirection(a.options)) set = state.prepare(flags, child);
    if (set) {
        // The flag covers all three handles at once, and they reach the program only if handles
        // are inherited, which is why CreateCall asks for inheritance exactly when there is a set.
        startup.dwFlags |= STARTF_USESTDHANDLES;
        startup.hStdInput = child.input.get();
        startup.hStdOutput = child.output.get();
        startup.hStdError = child.error.get();
    }
    CreateCall call{a.commandLine.data(), startup, set != nullptr,
                    DWORD(a.options & kLaunchNewConsole ? CREATE_NEW_CONSOLE : 0),
                    a.folder.empty() ? nullptr : win32::wide(a.folder), info};
    const bool ok = create(call);
    // Drops our copies of the program's pipe ends, whether or not it started. It has to follow
    // `create`, which passes them on; kept open, our copy of an output end would stop readers from
    // ever seeing the end of the stream.
    child = ChildStreams();
    if (!ok) {
        set_call_error(runner, 1);
        set_call_extended(runner, int32_t(call.error));
        return false;
    }
    // Nothing here uses the main thread's handle. The process handle stays open for finish.
    CloseHandle(info.hThread);
    // The pipe set is filed under the process id. When the start failed it was destroyed on the
    // return above instead.
    if (set) state.adopt(std::move(set), info.dwProcessId);
    return true;
}

// The result of a started program: its identifier, or its exit code after waiting.
template <bool Wait>
void finish(ScriptRunner& runner, PROCESS_INFORMATION& info, Variant& result) {
    // wait_for_exit closes the process handle itself, so only the other branch does it here.
    if (Wait) {
        result.set_int32(wait_for_exit(runner, info.hProcess));
    } else {
        CloseHandle(info.hProcess);
        result.set_double(double(info.dwProcessId));
    }
}

template <bool Wait>
int32_t process_run(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    LaunchArgs a = read_launch_args(args);
    PROCESS_INFORMATION info{};
    bool ok = launch(runner, a, info, [](CreateCall& c) {
        SetLastError(0);
        // With no application name given, the system takes the program from the start of the
        // command line.
        bool done = CreateProcessW(nullptr, c.commandLine, nullptr, nullptr, c.inheritHandles, c.creationFlags,
                                   nullptr, c.folder, &c.startup, &c.info);
        c.error = GetLastError();
        return done;
    });
    if (!ok) result.set_int32(0);
    else finish<Wait>(runner, info, result);
    return kBuiltinDone;
}

// ---- run as another user ----

enum : uint32_t { kLogonProfile = 0x1, kLogonNetworkOnly = 0x2, kLogonOwnEnvironment = 0x4 };

// Private copies of the credentials, wiped when dropped.
struct Credentials {
    std::vector<wchar_t> user, domain, password;
    ~Credentials() {
        // SecureZeroMemory is used because an ordinary fill just before the memory is freed may be
        // optimised away. The terminator counts in size(), so it is cleared too.
        for (auto* v : {&user, &domain, &password}) SecureZeroMemory(v->data(), v->size() * sizeof(wchar_t));
    }
};

// An impersonating thread's token takes precedence over the process token. TRUE has the access
// check made as the process rather than as the impersonated user. If neither opens, the handle is
// empty.
win32::ScopedHandle own_token(DWORD access) {
    win32::ScopedHandle token;
    if (!OpenThreadToken(GetCurrentThread(), access, TRUE, token.out())) OpenProcessToken(GetCurrentProcess(), access, token.out());
    return token;
}

// Whether this program's token holds both privileges CreateProcessAsUserW asks of its caller.
bool can_create_as_user() {
    win32::ScopedHandle token = own_token(TOKEN_QUERY);
    if (!token) return false;
    DWORD size = 0;
    // Meant to fail: it only reports the number of bytes needed.
    GetTokenInformation(token.get(), TokenPrivileges, nullptr, 0, &size);
    std::vector<char> buffer(size);
    if (!size || !GetTokenInformation(token.get(), TokenPrivileges, buffer.data(), size, &size)) return false;
    auto* privileges = reinterpret_cast<TOKEN_PRIVILEGES*>(buffer.data());
    int held = 0;
    for (const wchar_t* name : {SE_ASSIGNPRIMARYTOKEN_NAME, SE_INCREASE_QUOTA_NAME}) {
        LUID luid;
        // Privileges are identified by LUIDs that can differ between systems, so the number is
        // looked up by name.
        if (!LookupPrivilegeValueW(nullptr, name, &luid)) return false;
        for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
            const LUID& p = privileges->Privileges[i].Luid;
            if (p.LowPart == luid.LowPart && p.HighPart == luid.HighPart) {
                // Being present is enough, even when disabled, because CreateProcessAsUserW
                // enables these two itself for the length of its call.
                ++held;
                break;
            }
        }
    }
    return held == 2;
}

class EnvironmentBlock {
public:
    EnvironmentBlock(HANDLE token, bool inherit) {
        // A null token or a failed call leaves a null block, and the create calls then choose
        // their own default environment.
        if (token && !CreateEnvironmentBlock(&block_, token, inherit)) block_ = nullptr;
    }
    ~EnvironmentBlock() {
        if (block_) DestroyEnvironmentBlock(block_);
    }
    void* get() const { return block_; }

private:
    void* block_ = nullptr;
};

bool create_with_logon(const Credentials& c, uint32_t flags, CreateCall& call) {
    // The profile flag wins when both are set: 0x3 logs on with the profile.
    DWORD logon = flags & kLogonProfile ? LOGON_WITH_PROFILE : flags & kLogonNetworkOnly ? LOGON_NETCREDENTIALS_ONLY : 0;
    win32::ScopedHandle token;
    // A null environment would give the program one built from the new user's profile, so keeping
    // the caller's takes a block built from our own token. create_as_user is the reverse: there,
    // null means the caller's environment.
    if (flags & kLogonOwnEnvironment) token = own_token(TOKEN_QUERY | TOKEN_DUPLICATE);
    EnvironmentBlock environment(token.get(), true);
    SetLastError(0);
    // This call has no inheritance parameter, so call.inheritHandles plays no part. The Unicode
    // flag is needed because CreateEnvironmentBlock produces wide text.
    bool done = CreateProcessWithLogonW(c.user.data(), c.domain.data(), c.password.data(), logon, nullptr, call.commandLine,
                                        call.creationFlags | CREATE_UNICODE_ENVIRONMENT, environment.get(), call.folder,
                                        &call.startup, &call.info);
    call.error = GetLastError();
    return done;
}

// Window-station and desktop objects.
struct UserObjectTraits {
    using Value = HANDLE;
    static Value invalid() { return nullptr; }
    // Desktops need CloseDesktop; CloseHandle does not work on them. The same goes for window
    // stations and CloseWindowStation below.
    static void close(Value v) { CloseDesktop(HDESK(v)); }
};
struct StationTraits {
    using Value = HWINSTA;
    static Value invalid() { return nullptr; }
    static void close(Value v) { CloseWindowStation(v); }
};

// Spelled out because the Windows headers define WINSTA_ALL_ACCESS but no counterpart for
// desktops.
constexpr DWORD kDesktopAllAccess = STANDARD_RIGHTS_REQUIRED | DESKTOP_READOBJECTS | DESKTOP_CREATEWINDOW |
    DESKTOP_CREATEMENU | DESKTOP_HOOKCONTROL | DESKTOP_JOURNALRECORD | DESKTOP_JOURNALPLAYBACK | DESKTOP_ENUMERATE |
    DESKTOP_WRITEOBJECTS | DESKTOP_SWITCHDESKTOP;

// Adds access-allowed entries for `sid` to the DACL of a window station or desktop.
void grant_access(HANDLE object, PSID sid, std::initializer_list<std::pair<BYTE, DWORD>> entries) {
    SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION;
    DWORD size = 0;
    GetUserObjectSecurity(object, &what, nullptr, 0, &size);
    // At least one byte, so that data() is a real buffer even if the size query gave 0.
    std::vector<char> old(size ? size : 1);
    if (!GetUserObjectSecurity(object, &what, old.data(), size, &size)) return;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(old.data(), &present, &dacl, &defaulted)) return;
    ACL_SIZE_INFORMATION info{};
    // Starts at the bare header size, so the sum below also holds when there is no DACL to
    // measure.
    info.AclBytesInUse = sizeof(ACL);
    if (present && dacl) GetAclInformation(dacl, &info, sizeof info, AclSizeInformation);
    DWORD aclSize = info.AclBytesInUse;
    // ACCESS_ALLOWED_ACE already contains the first DWORD of the SID, hence the subtraction. A
    // 20-byte SID takes 12 + 20 - 4 = 28 bytes, so two entries add 56.
    for (size_t i = 0; i < entries.size(); ++i) aclSize += sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid) - sizeof(DWORD);
    std::vector<char> acl(aclSize);
    auto* newAcl = reinterpret_cast<PACL>(acl.data());
    if (!InitializeAcl(newAcl, aclSize, ACL_REVISION)) return;
    // Existing entries are copied first and in order (MAXDWORD appends), so earlier deny entries
    // keep their place ahead of the new ones. Each failure returns before SetUserObjectSecurity,
    // leaving the object as it was.
    for (DWORD i = 0; present && dacl && i < info.AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace) || !AddAce(newAcl, ACL_REVISION, MAXDWORD, ace, reinterpret_cast<ACE_HEADER*>(ace)->AceSize)) return;
    }
    for (auto [aceFlags, mask] : entries)
        if (!AddAccessAllowedAceEx(newAcl, ACL_REVISION, aceFlags, mask, sid)) return;
    SECURITY_DESCRIPTOR descriptor;
    if (!InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor, TRUE, newAcl, FALSE))
        return;
    SetUserObjectSecurity(object, &what, &descriptor);
}

// A copy of the logon SID among the token's groups; empty when there is none.
std::vector<char> logon_sid(HANDLE token) {
    DWORD size = 0;
    GetTokenInformation(token, TokenGroups, nullptr, 0, &size);
    std::vector<char> buffer(size);
    if (!size || !GetTokenInformation(token, TokenGroups, buffer.data(), size, &size)) return {};
    auto* groups = reinterpret_cast<TOKEN_GROUPS*>(buffer.data());
    for (DWORD i = 0; i < groups->GroupCount; ++i) {
        // The constant has more than one bit set, so the full mask is compared; a plain nonzero
        // test would also accept a group with only one of them.
        if ((groups->Groups[i].Attributes & SE_GROUP_LOGON_ID) == SE_GROUP_LOGON_ID) {
            PSID sid = groups->Groups[i].Sid;
            // Copied because the SID lies inside `buffer`, which is freed on return.
            std::vector<char> copy(GetLengthSid(sid));
            CopySid(DWORD(copy.size()), copy.data(), sid);
            return copy;
        }
    }
    return {};
}

// Handed over to the waiting thread, which closes both duplicated handles and frees the struct.
struct ProfileUnload {
    HANDLE process, token, profile;
};

DWORD WINAPI unload_after_exit(void* param) {
    std::unique_ptr<ProfileUnload> p(static_cast<ProfileUnload*>(param));
    // The profile must stay loaded for as long as the program may use it, and the token must
    // remain open until the unload is done.
    WaitForSingleObject(p->process, INFINITE);
    UnloadUserProfile(p->token, p->profile);
    CloseHandle(p->process);
    CloseHandle(p->token);
    return 0;
}

// Unloads the profile when the program ends, on a thread of its own.
void unload_profile_later(HANDLE process, HANDLE token, HANDLE profile) {
    // The handles start as null so that the failure path can tell which duplicates were made.
    auto* p = new ProfileUnload{nullptr, nullptr, profile};
    HANDLE self = GetCurrentProcess();
    // The thread needs duplicates of its own, because the launch code closes the originals while
    // the program may still be running. Waiting takes only SYNCHRONIZE; the token keeps its full
    // access for UnloadUserProfile.
    if (DuplicateHandle(self, process, self, &p->process, SYNCHRONIZE, FALSE, 0) &&
        DuplicateHandle(self, token, self, &p->token, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        if (HANDLE thread = CreateThread(nullptr, 0, unload_after_exit, p, 0, nullptr)) {
            // Closing the handle does not end the thread, which now owns `p`.
            CloseHandle(thread);
            return;
        }
    }
    // No thread to wait with: the profile stays loaded rather than block the script.
    if (p->process) CloseHandle(p->process);
    if (p->token) CloseHandle(p->token);
    delete p;
}

// Logs the user on, opens the interactive desktop to that logon, loads the profile if asked and
// starts the program with the resulting token. Chosen over create_with_logon when
// can_create_as_user finds both privileges.
bool create_as_user(Credentials& c, uint32_t flags, CreateCall& call) {
    win32::ScopedHandle token;
    const bool network = flags & kLogonNetworkOnly;
    SetLastError(0);
    if (!LogonUserW(c.user.data(), c.domain.data(), c.password.data(), network ? LOGON32_LOGON_NETWORK : LOGON32_LOGON_INTERACTIVE,
                    LOGON32_PROVIDER_DEFAULT, token.out())) {
        call.error = GetLastError();
        return false;
    }
    // A network logon yields an impersonation token, while CreateProcessAsUserW wants a primary
    // one. If the duplication fails, the original token goes on to that call.
    if (network) {
        win32::ScopedHandle primary;
        if (DuplicateTokenEx(token.get(), MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary, primary.out()))
            token = std::move(primary);
    }
    HWINSTA previous = GetProcessWindowStation();
    win32::Owned<StationTraits> station(OpenWindowStationW(L"winsta0", FALSE, READ_CONTROL | WRITE_DAC));
    // OpenDesktopW looks in the process's current window station, so winsta0 must be made current
    // before "default" is opened.
    if (station) SetProcessWindowStation(station.get());
    win32::Owned<UserObjectTraits> desktop(OpenDesktopW(L"default", 0, FALSE,
        READ_CONTROL | WRITE_DAC | DESKTOP_READOBJECTS | DESKTOP_WRITEOBJECTS | DESKTOP_SWITCHDESKTOP));
    std::vector<char> sid = logon_sid(token.get());
    // Access is granted to this logon session's SID, not to the user's account. Without such a SID
    // both grants are skipped and the launch goes on.
    if (!sid.empty()) {
        if (station)
            grant_access(station.get(), sid.data(), {{CONTAINER_INHERIT_ACE | OBJECT_INHERIT_ACE | INHERIT_ONLY_ACE, GENERIC_ALL},
                                                      {NO_PROPAGATE_INHERIT_ACE, WINSTA_ALL_ACCESS}});
        if (desktop) grant_access(desktop.get(), sid.data(), {{0, kDesktopAllAccess}});
    }
    wchar_t desktopName[] = L"winsta0\\default";
    call.startup.lpDesktop = desktopName;
    PROFILEINFOW profile{};
    profile.dwSize = sizeof profile;
    profile.lpUserName = c.user.data();
    // Loaded before the environment block is built, so that the block can pick up the user's own
    // variables. A profile that fails to load does not stop the launch.
    const bool loaded = (flags & kLogonProfile) && LoadUserProfileW(token.get(), &profile);
    EnvironmentBlock environment(flags & kLogonOwnEnvironment ? nullptr : token.get(), false);
    SetLastError(0);
    bool done = CreateProcessAsUserW(token.get(), nullptr, call.commandLine, nullptr, nullptr, call.inheritHandles,
                                     call.creationFlags | CREATE_UNICODE_ENVIRONMENT, environment.get(), call.folder,
                                     &call.startup, &call.info);
    call.error = GetLastError();
    if (loaded) {
        // A started program keeps using its profile, so the unload waits for its exit; after a
        // failed start it is undone at once.
        if (done) unload_profile_later(call.info.hProcess, token.get(), profile.hProfile);
        else UnloadUserProfile(token.get(), profile.hProfile);
    }
    desktop.reset();
    station.reset();
    if (previous) SetProcessWindowStation(previous);
    return done;
}

template <bool Wait>
int32_t process_run_as(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    Credentials c{wide_copy(args[0].text()), wide_copy(args[1].text()), wide_copy(args[2].text())};
    // Blanks the script-side arguments. This must follow the copies above, which read the same
    // values.
    for (int i = 0; i < 3; ++i) args[size_t(i)].set_text(WString());
    const uint32_t flags = uint32_t(args[3].to_int64());
    LaunchArgs a = read_launch_args(args.subspan(4));
    // An empty folder would reach the create call as null, so the system directory is filled in. A
    // returned length of MAX_PATH or more means the buffer was too small, and then the folder
    // stays empty.
    if (a.folder.empty()) {
        wchar_t system[MAX_PATH];
        UINT n = GetSystemDirectoryW(system, MAX_PATH);
        if (n > 0 && n < MAX_PATH) a.folder = win32::from_wide(system, int32_t(n));
    }
    const bool asUser = can_create_as_user();
    PROCESS_INFORMATION info{};
    bool ok = launch(runner, a, info, [&](CreateCall& call) {
        return asUser ? create_as_user(c, flags, call) : create_with_logon(c, flags, call);
    });
    if (!ok) result.set_int32(0);
    else finish<Wait>(runner, info, result);
    return kBuiltinDone;
}

// ---- the shell ----

template <bool Wait>
int32_t shell_open(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    // These strings are held in locals because `info` stores bare pointers into them until
    // ShellExecuteExW returns.
    const WString file = args[0].text();
    WString parameters, folder, verb;
    if (args.size() > 1) parameters = args[1].text();
    if (args.size() > 2) folder = args[2].text();
    if (argument_given(args, 3)) verb = args[3].text();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // No error dialogs: a failure is the script's to handle.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    // A null verb asks the shell for the file type's default action.
    info.lpVerb = verb.empty() ? nullptr : win32::wide(verb);
    info.lpFile = win32::wide(file);
    info.lpParameters = parameters.empty() ? nullptr : win32::wide(parameters);
    // Null only when the argument was left out; a folder given as empty text is passed on as an
    // empty string.
    info.lpDirectory = args.size() > 2 ? win32::wide(folder) : nullptr;
    info.nShow = args.size() > 4 ? args[4].to_int32() : SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) {
        set_call_error(runner, 1);
        result.set_int32(0);
    } else if (Wait) {
        // The shell may satisfy a request without starting a process, for instance by handing a
        // document to a running program. The handle is then null and the result is -1.
        result.set_int32(wait_for_exit(runner, info.hProcess));
    } else if (info.hProcess) {
        CloseHandle(info.hProcess);
    }
    return kBuiltinDone;
}

// A zero timeout makes this a poll. A failed wait also counts as ended, so an unusable handle
// cannot keep the runner waiting.
bool process_exited(ScriptRunner&, void* process) { return WaitForSingleObject(HANDLE(process), 0) != WAIT_TIMEOUT; }

}  // namespace

int32_t wait_for_exit(ScriptRunner& runner, HANDLE process) {
    if (!process) return -1;
    win32::ScopedHandle owned(process);
    // A program that has already ended skips the runner's wait.
    if (!process_exited(runner, process)) {
        WaitRecord record;
        record.test = process_exited;
        record.context = process;
        runner.wait(record);
    }
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    // Exit codes are unsigned: 0xFFFFFFFF comes back as -1, the same as having no handle.
    return int32_t(code);
}

// Each pair is one template built twice, with Wait false and true, so a change to a launch path
// affects both built-ins.
const BuiltinBinding kLaunchBindings[kLaunchBindingCount] = {
    {BuiltinRole::process_run, process_run<false>},
    {BuiltinRole::process_run_wait, process_run<true>},
    {BuiltinRole::process_run_as, process_run_as<false>},
    {BuiltinRole::process_run_as_wait, process_run_as<true>},
    {BuiltinRole::shell_open, shell_open<false>},
    {BuiltinRole::shell_open_wait, shell_open<true>},
};

}  // namespace wisp
