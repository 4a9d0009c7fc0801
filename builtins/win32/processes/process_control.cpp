// Finding, listing, inspecting, reprioritising, ending and waiting for processes.

#include "builtins/win32/processes/process_builtins.h"

#include <psapi.h>

#include <algorithm>
#include "builtins/win32/processes/process_lookup.h"
#include "errors/error_codes.h"
#include "values/array_block.h"

namespace wisp {

namespace {

// Implements the script functions that look up, list, measure, reprioritise, end and wait for
// processes. Those that take a process reference resolve it through find_process, except the
// listing, which compares names over a snapshot. They then open a handle with just the rights the
// task needs and report failure through the result and the call's error value. The two waits share
// one record and one test function, polled first directly and then by the runner.
constexpr size_t kMaxListedProcesses = 512;

int32_t process_exists(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    DWORD id = 0;
    switch (find_process(args[0].text(), id)) {
    // A double holds any 32-bit id exactly; an id above 2147483647 would turn negative as an
    // int32.
    case LookupResult::Found: result.set_double(double(id)); break;
    case LookupResult::NotFound: result.set_int32(0); break;
    case LookupResult::Failed:
        result.set_int32(0);
        // The result is 0 both here and for a process that is not found; only the error value
        // tells them apart.
        set_call_error(runner, 1);
        break;
    }
    return kBuiltinDone;
}

// Enables one privilege of a token and gives back its previous state.
struct PrivilegeSwitch {
    // Not owned: the token handle must outlive this object, because the destructor uses it again.
    // In process_close it is declared first and therefore closed last.
    HANDLE token;
    TOKEN_PRIVILEGES previous{};
    DWORD previousSize = 0;
    bool enabled = false;

    PrivilegeSwitch(HANDLE t, const wchar_t* name) : token(t) {
        TOKEN_PRIVILEGES wanted{};
        wanted.PrivilegeCount = 1;
        wanted.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        if (!LookupPrivilegeValueW(nullptr, name, &wanted.Privileges[0].Luid)) return;
        // AdjustTokenPrivileges reports success even when the token lacks the privilege and says
        // so only through the last error, so that must be 0 as well.
        SetLastError(0);
        enabled = AdjustTokenPrivileges(token, FALSE, &wanted, sizeof previous, &previous, &previousSize) && GetLastError() == 0;
    }
    ~PrivilegeSwitch() {
        // `previous` records only what the first call changed, so a privilege that was already on
        // stays on.
        if (enabled) AdjustTokenPrivileges(token, FALSE, &previous, 0, nullptr, nullptr);
    }
};

int32_t process_close(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    result.set_int32(0);
    DWORD id = 0;
    LookupResult found = find_process(args[0].text(), id);
    if (found != LookupResult::Found) {
        // Error value 4 means the lookup itself failed. A process that is merely absent gives 0
        // without setting an error here.
        if (found == LookupResult::Failed) set_call_error(runner, 4);
        return kBuiltinDone;
    }
    win32::ScopedHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, id));
    if (!process) {
        DWORD error = GetLastError();
        // Only a refused open is worth a second try with more privilege; other errors are reported
        // at once.
        if (error != ERROR_ACCESS_DENIED) {
            set_call_error(runner, 1);
            set_call_extended(runner, int32_t(error));
            return kBuiltinDone;
        }
        // Another user's process: the debug privilege for this one open.
        win32::ScopedHandle token;
        const DWORD access = TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY;
        // The thread's token comes first because an impersonating thread is judged by that one;
        // without it the process token is used.
        if (!OpenThreadToken(GetCurrentThread(), access, FALSE, token.out()) &&
            !OpenProcessToken(GetCurrentProcess(), access, token.out()))
            return builtin_fatal(runner, ERR_PRIVILEGE);
        PrivilegeSwitch debug(token.get(), SE_DEBUG_NAME);
        if (!debug.enabled) {
            set_call_error(runner, 2);
            set_call_extended(runner, int32_t(GetLastError()));
            return kBuiltinDone;
        }
        // Must run while `debug` is alive. The privilege reverts at the end of this block, but the
        // handle keeps the access it was granted, so TerminateProcess below still works.
        process.reset(OpenProcess(PROCESS_TERMINATE, FALSE, id));
        if (!process) {
            set_call_error(runner, 1);
            set_call_extended(runner, int32_t(GetLastError()));
            return kBuiltinDone;
        }
    }
    // The ended process gets exit code 0. Error value 3 marks a failure at this step, with the
    // system code as extended value.
    if (!TerminateProcess(process.get(), 0)) {
        set_call_error(runner, 3);
        set_call_extended(runner, int32_t(GetLastError()));
        return kBuiltinDone;
    }
    result.set_int32(1);
    precise_delay(runner.options.winWaitDelay);
    return kBuiltinDone;
}

int32_t process_list(ScriptRunner&, std::span<Variant> args, Variant& result) {
    std::vector<ProcessEntry> all;
    snapshot_processes(all);
    // Points into `all`, which must not change from here on.
    std::vector<const ProcessEntry*> listed;
    const bool filtered = !args.empty();
    for (const ProcessEntry& p : all) {
        // Caps the table at 512 matches; with a name given, processes that do not match do not
        // count towards it.
        if (listed.size() == kMaxListedProcesses) break;
        if (!filtered || same_name(args[0].text(), win32::wide(p.exeName))) listed.push_back(&p);
    }
    // Row 0 carries the count and the processes follow, two columns each. Three matches make a 4
    // by 2 table of 8 elements; the first process (i = 0) fills elements 2 and 3, the last fills 6
    // and 7.
    const int32_t sizes[2] = {int32_t(listed.size()) + 1, 2};
    result.set_array(ArrayBlock::create(sizes));
    ArrayBlock& table = *result.array();
    table.element(0).set_int32(int32_t(listed.size()));
    for (size_t i = 0; i < listed.size(); ++i) {
        table.element(int32_t(i + 1) * 2).set_text(listed[i]->exeName);
        table.element(int32_t(i + 1) * 2 + 1).set_double(double(listed[i]->id));
    }
    return kBuiltinDone;
}

void int64_list(Variant& result, std::initializer_list<uint64_t> values) {
    const int32_t size = int32_t(values.size());
    // One size makes a one-dimensional array, with no count element in front.
    result.set_array(ArrayBlock::create(std::span<const int32_t>(&size, 1)));
    int32_t i = 0;
    for (uint64_t v : values) result.array()->element(i++).set_int64(int64_t(v));
}

int32_t process_statistics(ScriptRunner&, std::span<Variant> args, Variant& result) {
    // The answer whenever the process cannot be found or opened, the query fails, or the kind is
    // neither 0 nor 1.
    result.set_int32(0);
    DWORD id = GetCurrentProcessId();
    // Without a reference, or with an empty one, `id` remains that of the running program.
    if (!args.empty() && !args[0].text().empty() && find_process(args[0].text(), id) != LookupResult::Found) return kBuiltinDone;
    win32::ScopedHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id));
    if (!process) return kBuiltinDone;
    const int32_t kind = args.size() > 1 ? args[1].to_int32() : 0;
    if (kind == 0) {
        PROCESS_MEMORY_COUNTERS memory{};
        memory.cb = sizeof memory;
        // Gives two elements, current then peak working set, in bytes.
        if (GetProcessMemoryInfo(process.get(), &memory, sizeof memory))
            int64_list(result, {memory.WorkingSetSize, memory.PeakWorkingSetSize});
    } else if (kind == 1) {
        IO_COUNTERS io{};
        // Gives six elements: read, write and other operation counts, then the bytes moved in the
        // same order.
        if (GetProcessIoCounters(process.get(), &io))
            int64_list(result, {io.ReadOperationCount, io.WriteOperationCount, io.OtherOperationCount, io.ReadTransferCount,
                                io.WriteTransferCount, io.OtherTransferCount});
    }
    return kBuiltinDone;
}

// Indexed by the script's level, 0 (idle) to 5 (realtime), so the order of entries matters.
constexpr DWORD kPriorityClasses[] = {IDLE_PRIORITY_CLASS,         BELOW_NORMAL_PRIORITY_CLASS, NORMAL_PRIORITY_CLASS,
                                      ABOVE_NORMAL_PRIORITY_CLASS, HIGH_PRIORITY_CLASS,         REALTIME_PRIORITY_CLASS};

int32_t process_set_priority(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    result.set_int32(0);
    // Failure is assumed up front, so each early return reports 1; only the last step clears it.
    set_call_error(runner, 1);
    DWORD id = 0;
    const int32_t level = args[1].to_int32();
    // Guards the table index used below.
    if (level < 0 || level >= int32_t(std::size(kPriorityClasses))) return kBuiltinDone;
    if (find_process(args[0].text(), id) != LookupResult::Found) return kBuiltinDone;
    win32::ScopedHandle process(OpenProcess(PROCESS_SET_INFORMATION, FALSE, id));
    if (!process || !SetPriorityClass(process.get(), kPriorityClasses[level])) return kBuiltinDone;
    result.set_int32(1);
    set_call_error(runner, 0);
    return kBuiltinDone;
}

// ---- waits for a process to appear or vanish ----

struct ProcessWait {
    WString reference;
    DWORD id = 0;
    // False waits for the process to appear, true for it to vanish.
    bool wantGone = false;
};

bool process_wait_done(ScriptRunner&, void* context) {
    auto& wait = *static_cast<ProcessWait*>(context);
    DWORD id = 0;
    const bool found = find_process(wait.reference, id) == LookupResult::Found;
    // Remembers the id last seen, which process_wait_exists returns without a second lookup that
    // might miss a short-lived process.
    if (found) wait.id = id;
    // Waiting to appear: done when found. Waiting to vanish: done when not found. A lookup that
    // fails counts as not found.
    return found != wait.wantGone;
}

uint32_t timeout_ms(std::span<Variant> args) {
    if (args.size() < 2) return 0;
    const double seconds = args[1].to_double();
    // 2.5 seconds become 2500. The cap keeps the cast in range: 5,000,000 seconds would be
    // 5,000,000,000 ms and is cut to 4294967295. Zero, negative and NaN give 0.
    return seconds > 0 ? uint32_t(std::min(seconds * 1000.0, 4294967295.0)) : 0;
}

// Satisfied at once or through the runner's wait; the window delay follows a satisfied wait.
bool wait_for(ScriptRunner& runner, ProcessWait& wait, uint32_t timeout) {
    bool done = process_wait_done(runner, &wait);
    if (!done) {
        WaitRecord record;
        record.test = process_wait_done;
        // Points at the caller's local, which stays alive because wait_for does not return before
        // the wait has ended.
        record.context = &wait;
        record.timeoutMs = timeout;
        done = runner.wait(record) == WaitEnd::Satisfied;
    }
    if (done) precise_delay(runner.options.winWaitDelay);
    return done;
}

int32_t process_wait_exists(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    ProcessWait wait{args[0].text()};
    if (wait_for(runner, wait, timeout_ms(args))) result.set_double(double(wait.id));
    else result.set_int32(0);
    return kBuiltinDone;
}

int32_t process_wait_closed(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    ProcessWait wait{args[0].text(), 0, true};
    // Held for the exit code of the process that was there when the wait began.
    win32::ScopedHandle held;
    DWORD id = 0;
    // Opened before waiting, because an ended process can no longer be opened by its id, while a
    // handle held since before keeps its exit code readable.
    if (find_process(wait.reference, id) == LookupResult::Found)
        held.reset(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    if (!wait_for(runner, wait, timeout_ms(args))) {
        result.set_int32(0);
        return kBuiltinDone;
    }
    // Remains the extended value, -858993460 as an int32, when no process was found or opened at
    // the start.
    DWORD code = 0xCCCCCCCC;
    if (held) GetExitCodeProcess(held.get(), &code);
    result.set_int32(1);
    set_call_extended(runner, int32_t(code));
    return kBuiltinDone;
}

}  // namespace

const BuiltinBinding kControlBindings[kControlBindingCount] = {
    {BuiltinRole::process_exists, process_exists},
    {BuiltinRole::process_close, process_close},
    {BuiltinRole::process_list, process_list},
    {BuiltinRole::process_statistics, process_statistics},
    {BuiltinRole::process_set_priority, process_set_priority},
    {BuiltinRole::process_wait_exists, process_wait_exists},
    {BuiltinRole::process_wait_closed, process_wait_closed},
};

}  // namespace wisp
