// The transfer built-ins: proxies and the user agent, downloads to a file or to memory in the
// foreground or the background, size queries, progress, and the runner's job list.
#include "builtins/strings/string_builtins.h"
#include "builtins/win32/transfers/download_job.h"
#include "engine/script_runner.h"
#include "values/array_block.h"

namespace wisp {

namespace {

// What a runner holds: the settings copied into new jobs, and its background jobs, which are
// cancelled and released when the outermost run ends.
struct TransferState : RunnerSlot {
    TransferSettings settings;
    std::vector<JobPointer> jobs;
    // Jobs are released one after another, each waiting up to 10 s, so three stuck threads can
    // hold this up for 30 s. A second call finds the list empty and does nothing.
    void release_all() {
        for (const JobPointer& job : jobs) release_job(*job);
        jobs.clear();
    }
    void stop_background_work(ScriptRunner&) override { release_all(); }
    void teardown(ScriptRunner&) override { release_all(); }
};

TransferState& state_of(ScriptRunner& runner) { return runner.slot<TransferState>(); }

// For a background job these are the codes at the moment of the call, usually still 0; later ones
// are read through inet_download_info.
void report_job(ScriptRunner& runner, const DownloadJob& job) {
    set_call_error(runner, job.error.load());
    set_call_extended(runner, job.systemError.load());
}

int32_t option_arg(std::span<Variant> args, size_t i) { return int_arg(args, i, 0); }

// One body for both proxies, with the template argument choosing which one changes. Arguments left
// out keep their earlier values, so a script can switch the mode and retain the user and password.
// Jobs already created hold their own copy and aren't affected.
template <bool Ftp>
int32_t inet_set_proxy(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    TransferSettings& settings = state_of(runner).settings;
    ProxyConfig& proxy = Ftp ? settings.ftp : settings.http;
    int32_t mode = args[0].to_int32();
    // Any mode but 1 or 2 falls back to the system's settings, so 3 is stored as 0.
    proxy.mode = mode == 1 || mode == 2 ? mode : 0;
    if (args.size() > 1) proxy.proxy = args[1].text();
    if (args.size() > 2) proxy.user = args[2].text();
    if (args.size() > 3) proxy.password = args[3].text();
    result.set_int32(1);
    return kBuiltinDone;
}

int32_t inet_set_user_agent(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    const WString& text = args[0].text();
    // A keyword argument or empty text brings the default agent back.
    state_of(runner).settings.agent = args[0].keyword() || text.empty() ? WString(kDefaultAgent) : text;
    result.set_int32(1);
    return kBuiltinDone;
}

int32_t inet_download_to_file(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    if (args.size() < 2) {
        set_call_error(runner, 1);
        result.set_int32(0);
        return kBuiltinDone;
    }
    TransferState& state = state_of(runner);
    JobPointer job = make_job(args[0].text(), args[1].text(), option_arg(args, 2), state.settings);
    // Must be set before run_job, which reads it to choose between the calling thread and a new
    // one.
    job->background = args.size() > 3 && args[3].to_int32() != 0;
    // make_job turns an empty name into a memory download, so it is caught here, before any
    // connection is opened.
    if (job->toMemory) {  // an empty file name: nowhere to write
        job->error.store(TE_FILE_OPEN);
        report_job(runner, *job);
        result.set_int64(0);
        return kBuiltinDone;
    }
    if (job->background) {
        // Listed before it starts, so a job whose thread could not be created still has a number
        // to query and forget.
        state.jobs.push_back(job);
        run_job(job, true);
        report_job(runner, *job);
        result.set_int64(job->id);
        return kBuiltinDone;
    }
    run_job(job, true);
    report_job(runner, *job);
    // After a failed transfer this is the count read until then, so the error value, not the size,
    // tells success.
    result.set_int64(int64_t(job->bytesRead.load()));
    release_job(*job);
    return kBuiltinDone;
}

int32_t inet_download_to_memory(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    // The empty file name is what selects memory as the target. The job isn't marked as
    // background, so the script waits here until the transfer ends.
    JobPointer job = make_job(args[0].text(), WString(), option_arg(args, 1), state_of(runner).settings);
    run_job(job, true);
    report_job(runner, *job);
    if (job->error.load() != TE_NONE) {
        // Part of a body may already have arrived; it is dropped with the job.
        result.set_text(WString());
    } else {
        result.set_binary(job->received.data(), uint32_t(job->received.size()));
        Variant count;
        count.set_int64(int64_t(job->received.size()));
        // Replaces the system error that report_job just stored: on success the extended value is
        // the byte count.
        set_call_extended(runner, count);
    }
    release_job(*job);
    return kBuiltinDone;
}

int32_t inet_remote_size(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    JobPointer job = make_job(args[0].text(), WString(), option_arg(args, 1), state_of(runner).settings);
    run_job(job, false);
    report_job(runner, *job);
    // 0 stands for a failed request as well as for a server that announces no size; the error
    // value separates the two.
    result.set_int64(int64_t(job->size.load()));
    release_job(*job);
    return kBuiltinDone;
}

// The six items of a job's information, in their order.
void job_item(const DownloadJob& job, int32_t item, Variant& out) {
    switch (item) {
        case 0: out.set_int64(int64_t(job.bytesRead.load())); break;
        case 1: out.set_int64(int64_t(job.size.load())); break;
        case 2: out.set_bool(job.finished()); break;
        // Both tests are needed, since a running job has no error yet and would look successful.
        case 3: out.set_bool(job.finished() && job.error.load() == TE_NONE); break;
        case 4: out.set_int32(job.error.load()); break;
        // Reached for item 5. Callers check the range first, as any other number would end here
        // too.
        default: out.set_int32(job.systemError.load()); break;
    }
}
// Must follow the switch above: it is both the upper bound for a script's item and the length of
// the full list.
constexpr int32_t kJobItems = 6;

int32_t inet_download_info(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    TransferState& state = state_of(runner);
    if (args.empty()) {
        int32_t running = 0;
        // Finished jobs stay listed until they are forgotten, so they are filtered out, not
        // counted by list size.
        for (const JobPointer& job : state.jobs) running += job->finished() ? 0 : 1;
        result.set_int32(running);
        return kBuiltinDone;
    }
    int32_t id = args[0].to_int32();
    const DownloadJob* job = nullptr;
    // Foreground jobs don't enter this list, so just background numbers can be found.
    for (const JobPointer& candidate : state.jobs)
        if (candidate->id == id) job = candidate.get();
    // -1 asks for the whole list, so the valid range is -1 to 5. An unknown job gives error 1, a
    // bad item such as 6 gives error 2.
    int32_t item = args.size() > 1 ? args[1].to_int32() : -1;
    if (!job || item < -1 || item >= kJobItems) {
        set_call_error(runner, job ? 2 : 1);
        result.set_text(WString());
        return kBuiltinDone;
    }
    if (item >= 0) {
        job_item(*job, item, result);
        return kBuiltinDone;
    }
    ArrayBlock& list = make_list(result, kJobItems);
    for (int32_t i = 0; i < kJobItems; ++i) job_item(*job, i, list.element(i));
    return kBuiltinDone;
}

int32_t inet_download_forget(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    std::vector<JobPointer>& jobs = state_of(runner).jobs;
    int32_t id = args[0].to_int32();
    bool found = false;
    // Walking backwards keeps the remaining indexes valid when an entry is erased.
    for (size_t i = jobs.size(); i-- > 0;) {
        if (jobs[i]->id != id) continue;
        // Forgetting a running job cancels it, which can take up to the release wait. It comes
        // before the erase, which drops the list's reference.
        release_job(*jobs[i]);
        jobs.erase(jobs.begin() + ptrdiff_t(i));
        found = true;
    }
    result.set_bool(found);
    return kBuiltinDone;
}

}  // namespace

void install_transfers_builtins() {
    static constexpr BuiltinBinding kBindings[] = {
        {BuiltinRole::inet_set_http_proxy, inet_set_proxy<false>},
        {BuiltinRole::inet_set_ftp_proxy, inet_set_proxy<true>},
        {BuiltinRole::inet_set_user_agent, inet_set_user_agent},
        {BuiltinRole::inet_download_to_file, inet_download_to_file},
        {BuiltinRole::inet_download_to_memory, inet_download_to_memory},
        {BuiltinRole::inet_remote_size, inet_remote_size},
        {BuiltinRole::inet_download_info, inet_download_info},
        {BuiltinRole::inet_download_forget, inet_download_forget},
    };
    install_builtins(BuiltinGroup::transfers, kBindings);
}

}  // namespace wisp
