// Running a DownloadJob: URL splitting, the HTTP and FTP requests, reading, and cancelling.
#include "builtins/win32/transfers/download_job.h"

#include <process.h>

#include <cwchar>

#include "platform/win32/win32_raii.h"

namespace wisp {

namespace {

// Carries out one transfer from URL to file or memory. run_job calls transfer directly or on a new
// thread; open_transfer then fills the job's three WinINet handles and announced size, read_body
// pumps blocks into a sink, and close_handles ends it. Failures go through fail, which leaves the
// codes in the job for the caller to read. Cancelling works from outside: release_job sets a flag
// and closes the handles under the running read. A background job's event must be signalled last,
// since it tells the script side that the results are final.
constexpr DWORD kReadBlock = 64 * 1024;
constexpr DWORD kReleaseWaitMs = 10000;
constexpr wchar_t kProxyBypass[] = L"<local>";

using win32::wide;
const wchar_t* wide_or_null(const WString& s) { return s.empty() ? nullptr : wide(s); }

// Incremented before use, so the first job gets number 1.
std::atomic<int32_t> g_jobCounter{0};

// Setting both FTP type bits sets neither flag: options 12 (4 and 8) gives no transfer type,
// options 5 gives reload and ASCII. The certificate bit covers name and date here; an unknown
// issuer is handled in send_request, as it needs an option on the request handle.
uint32_t request_flags(int32_t options) {
    uint32_t flags = 0;
    if (options & TO_RELOAD) flags |= INTERNET_FLAG_RELOAD;
    if (options & TO_IGNORE_CERTIFICATE) flags |= INTERNET_FLAG_IGNORE_CERT_CN_INVALID | INTERNET_FLAG_IGNORE_CERT_DATE_INVALID;
    int32_t ftp = options & (TO_FTP_ASCII | TO_FTP_BINARY);
    if (ftp == TO_FTP_ASCII) flags |= FTP_TRANSFER_TYPE_ASCII;
    if (ftp == TO_FTP_BINARY) flags |= FTP_TRANSFER_TYPE_BINARY;
    return flags;
}

// The job ends with `code`; failures marked so keep the thread's last-error code.
bool fail(DownloadJob& job, int32_t code, bool withSystemError = true) {
    // The last-error code is read before anything else can change it, and stored before `error`,
    // so a reader that sees the new error also finds its system code. The constant false lets
    // callers return the call directly.
    job.systemError.store(withSystemError ? int32_t(GetLastError()) : 0);
    job.error.store(code);
    return false;
}

// A URL split into its parts.
struct UrlParts {
    INTERNET_SCHEME scheme = INTERNET_SCHEME_UNKNOWN;
    INTERNET_PORT port = 0;
    WString host, user, password, object;
};

bool split_url(const WString& url, UrlParts& out) {
    wchar_t host[INTERNET_MAX_HOST_NAME_LENGTH + 1], user[INTERNET_MAX_USER_NAME_LENGTH + 1];
    wchar_t password[INTERNET_MAX_PASSWORD_LENGTH + 1];
    // Each part is at most as long as the URL, so these two buffers hold any path or query with
    // its terminator. The host, user and password have WinINet's fixed limits, and a longer one
    // makes the split fail.
    std::vector<wchar_t> path(size_t(url.length()) + 2), extra(size_t(url.length()) + 2);
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = DWORD(std::size(host));
    parts.lpszUserName = user;
    parts.dwUserNameLength = DWORD(std::size(user));
    parts.lpszPassword = password;
    parts.dwPasswordLength = DWORD(std::size(password));
    parts.lpszUrlPath = path.data();
    parts.dwUrlPathLength = DWORD(path.size());
    parts.lpszExtraInfo = extra.data();
    parts.dwExtraInfoLength = DWORD(extra.size());
    if (!InternetCrackUrlW(wide(url), DWORD(url.length()), 0, &parts)) return false;
    out.scheme = parts.nScheme;
    out.port = parts.nPort;
    out.host = win32::from_wide(host);
    out.user = win32::from_wide(user);
    out.password = win32::from_wide(password);
    out.object = win32::from_wide(path.data());
    // WinINet splits the query off the path, but the request needs both: "/a" and "?b=1" become
    // "/a?b=1".
    out.object.append(win32::from_wide(extra.data()));
    return true;
}

// Modes 2 and 1 answer at once; mode 0 depends on WinINet's own settings, which must be queried.
bool proxy_in_use(const ProxyConfig& proxy) {
    if (proxy.mode == 2) return true;
    if (proxy.mode != 0) return false;
    DWORD size = 0;
    // The first call has no buffer and just fetches the size, which covers the structure and the
    // strings stored behind it.
    InternetQueryOptionW(nullptr, INTERNET_OPTION_PROXY, nullptr, &size);
    if (size < sizeof(INTERNET_PROXY_INFO)) return false;
    std::vector<char> buffer(size);
    if (!InternetQueryOptionW(nullptr, INTERNET_OPTION_PROXY, buffer.data(), &size)) return false;
    return reinterpret_cast<INTERNET_PROXY_INFO*>(buffer.data())->dwAccessType == INTERNET_OPEN_TYPE_PROXY;
}

void set_proxy_credentials(HINTERNET request, const ProxyConfig& proxy) {
    if (proxy.user.empty()) return;
    InternetSetOptionW(request, INTERNET_OPTION_PROXY_USERNAME, const_cast<wchar_t*>(wide(proxy.user)), DWORD(proxy.user.length()));
    InternetSetOptionW(request, INTERNET_OPTION_PROXY_PASSWORD, const_cast<wchar_t*>(wide(proxy.password)),
                       DWORD(proxy.password.length()));
}

// Gives 0 when the server announces no length, so 0 means unknown to the callers. Parsing the
// header as text keeps sizes above 4 GiB, which the numeric DWORD query could not hold.
uint64_t content_length(HINTERNET request) {
    wchar_t text[32];
    DWORD size = sizeof text;
    if (!HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr)) return 0;
    return std::wcstoull(text, nullptr, 10);
}

// Sends the opened request and checks for status 200.
bool send_request(DownloadJob& job, HINTERNET request, const ProxyConfig& proxy, bool useProxy, int32_t failure) {
    if (useProxy) set_proxy_credentials(request, proxy);
    if (job.options & TO_IGNORE_CERTIFICATE) {
        DWORD security = 0, size = sizeof security;
        // The current flags are read first so that the added bit doesn't wipe the others. This has
        // to happen before the request is sent to have an effect.
        InternetQueryOptionW(request, INTERNET_OPTION_SECURITY_FLAGS, &security, &size);
        security |= SECURITY_FLAG_IGNORE_UNKNOWN_CA;
        InternetSetOptionW(request, INTERNET_OPTION_SECURITY_FLAGS, &security, sizeof security);
    }
    DWORD status = 0, size = sizeof status;
    if (!HttpSendRequestW(request, nullptr, 0, nullptr, 0) ||
        !HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
        return fail(job, failure);
    // The calls themselves succeeded, so the last error would be stale: a 404 gives the `failure`
    // code with system error 0.
    if (status != HTTP_STATUS_OK) return fail(job, failure, false);
    job.size.store(content_length(request));
    return true;
}

// Opens the connection, the request or file, and reads the announced size.
bool open_transfer(DownloadJob& job) {
    UrlParts url;
    if (!split_url(job.url, url)) return fail(job, TE_BAD_URL);
    if (url.scheme == INTERNET_SCHEME_GOPHER) return fail(job, TE_REFUSED_SCHEME, false);
    // Apart from the refused one, each scheme that isn't FTP goes down the HTTP path.
    bool ftp = url.scheme == INTERNET_SCHEME_FTP;
    const ProxyConfig& proxy = ftp ? job.settings.ftp : job.settings.http;
    DWORD access = proxy.mode == 1 ? INTERNET_OPEN_TYPE_DIRECT
                 : proxy.mode == 2 ? INTERNET_OPEN_TYPE_PROXY : INTERNET_OPEN_TYPE_PRECONFIG;
    // Each handle is stored in the job as soon as it is opened, where release_job on the script
    // thread can close it.
    job.internetHandle.set(InternetOpenW(wide(job.settings.agent), access,
                                         proxy.mode == 2 ? wide(proxy.proxy) : nullptr,
                                         proxy.mode == 2 ? kProxyBypass : nullptr, 0));
    if (!job.internetHandle.get()) return fail(job, TE_NO_ROOT);
    if (job.goOnline) {
        INTERNET_CONNECTED_INFO online{INTERNET_STATE_CONNECTED, 0};
        // A null handle makes this a setting of the whole process, not of this job: it takes
        // WinINet out of offline mode.
        InternetSetOptionW(nullptr, INTERNET_OPTION_CONNECTED_STATE, &online, sizeof online);
    }
    bool useProxy = proxy_in_use(proxy);
    // A proxy answers an FTP URL over HTTP, so this path can use send_request with its status and
    // length headers. It needs no session handle and passes on the reload flag but not the FTP
    // transfer type.
    if (ftp && useProxy) {
        job.connection.set(InternetOpenUrlW(job.internetHandle.get(), wide(job.url), nullptr, 0,
                                            job.flags & INTERNET_FLAG_RELOAD, 0));
        if (!job.connection.get()) return fail(job, TE_FTP_PROXY_OPEN);
        return send_request(job, job.connection.get(), proxy, true, TE_FTP_PROXY_REQUEST);
    }
    DWORD service = ftp ? INTERNET_SERVICE_FTP : INTERNET_SERVICE_HTTP;
    // Passive mode lets the client open the data connection too, which firewalls on its side
    // usually require.
    job.session.set(InternetConnectW(job.internetHandle.get(), wide(url.host), url.port, wide_or_null(url.user),
                                     wide_or_null(url.password), service, ftp ? INTERNET_FLAG_PASSIVE : 0, 0));
    if (!job.session.get()) return fail(job, ftp ? TE_FTP_CONNECT : TE_HTTP_CONNECT);
    if (ftp) {
        job.connection.set(FtpOpenFileW(job.session.get(), wide(url.object), GENERIC_READ, job.flags, 0));
        if (!job.connection.get()) return fail(job, TE_FTP_OPEN);
        DWORD high = 0;
        DWORD low = FtpGetFileSize(job.connection.get(), &high);
        // INVALID_FILE_SIZE can also be the low half of a real size, so it counts as failure only
        // together with an error code. Otherwise the halves are joined: high 1 and low 5 give
        // 4294967301.
        job.size.store(low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR ? 0 : (uint64_t(high) << 32) | low);
        return true;
    }
    DWORD flags = job.flags | (url.scheme == INTERNET_SCHEME_HTTPS ? INTERNET_FLAG_SECURE : 0);
    job.connection.set(HttpOpenRequestW(job.session.get(), nullptr, wide(url.object), nullptr, nullptr, nullptr, flags, 0));
    if (!job.connection.get()) return fail(job, TE_HTTP_OPEN);
    return send_request(job, job.connection.get(), proxy, useProxy, TE_HTTP_REQUEST);
}

// Reads the body block by block into `sink`; a connection that ends before the announced
// size is a failed read, not a short success.
template <class Sink>
bool read_body(DownloadJob& job, Sink sink) {
    std::vector<char> block(kReadBlock);
    for (;;) {
        DWORD n = 0;
        // The flag stops the loop between blocks; a read already waiting ends because release_job
        // closes its handle.
        if (job.cancelled.load() || !InternetReadFile(job.connection.get(), block.data(), kReadBlock, &n))
            return fail(job, TE_READ);
        if (n == 0) break;
        // The sink has recorded its own error by then, so none is set here. Bytes are counted
        // after the sink took them.
        if (!sink(block.data(), n)) return false;
        job.bytesRead.fetch_add(n);
    }
    uint64_t announced = job.size.load();
    // With 1000 announced and 600 read this is an error; an announced 0 skips the test. The last
    // error is set by hand because the final read succeeded and fail picks the code up from there.
    if (announced && job.bytesRead.load() < announced) {
        SetLastError(ERROR_INTERNET_CONNECTION_ABORTED);
        return fail(job, TE_READ);
    }
    return job.bytesRead.load() ? true : fail(job, TE_NO_DATA, false);
}

// The body goes to a temporary file beside the target, which takes the target's name only
// when the transfer completed (an empty body included).
void read_to_file(DownloadJob& job) {
    WString temporary = job.file;
    temporary.append(WString(u".part"));
    win32::ScopedFile out(CreateFileW(wide(temporary), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out) {
        fail(job, TE_FILE_OPEN);
        return;
    }
    bool complete = read_body(job, [&](const char* bytes, DWORD n) {
        DWORD written = 0;
        // A short write, as on a full disk, counts as a failure too.
        return WriteFile(out.get(), bytes, n, &written, nullptr) && written == n ? true : fail(job, TE_FILE_OPEN);
    });
    // The file was opened without sharing, so it must be closed before it can be renamed or
    // deleted.
    out.reset();
    // An empty body keeps its file, though the job still reports TE_NO_DATA.
    bool keep = complete || job.error.load() == TE_NO_DATA;
    if (keep && !MoveFileExW(wide(temporary), wide(job.file), MOVEFILE_REPLACE_EXISTING)) fail(job, TE_FILE_OPEN);
    else if (!keep) DeleteFileW(wide(temporary));
}

void read_to_memory(DownloadJob& job) {
    read_body(job, [&](const char* bytes, DWORD n) {
        job.received.insert(job.received.end(), bytes, bytes + n);
        return true;
    });
}

// Children are closed before the root. Both threads may call this, since SharedInternetHandle
// hands each handle to one closer.
void close_handles(DownloadJob& job) {
    job.connection.close();
    job.session.close();
    job.internetHandle.close();
}

// Without a body it stops once the size is known, which is how a size query avoids the download.
void transfer(DownloadJob& job, bool withBody) {
    if (open_transfer(job) && withBody) {
        if (job.toMemory) read_to_memory(job);
        else read_to_file(job);
    }
    close_handles(job);
}

unsigned __stdcall transfer_thread(void* parameter) {
    auto* held = static_cast<JobPointer*>(parameter);
    // The thread takes over the heap-allocated pointer, so its own reference keeps the job alive
    // even after the script side has dropped it.
    JobPointer job = std::move(*held);
    delete held;
    transfer(*job, true);
    SetEvent(job->done);
    return 0;
}

}  // namespace

DownloadJob::~DownloadJob() {
    if (done) CloseHandle(done);
    if (thread) CloseHandle(thread);
}

// The settings are copied, so later proxy or agent changes don't touch this job. `background`
// stays false; the caller sets it before run_job.
JobPointer make_job(const WString& url, const WString& file, int32_t options, const TransferSettings& settings) {
    auto job = std::make_shared<DownloadJob>();
    job->url = url;
    job->file = file;
    job->toMemory = file.empty();
    job->settings = settings;
    job->options = options;
    job->flags = request_flags(options);
    job->goOnline = !(options & TO_STAY_OFFLINE);
    job->id = ++g_jobCounter;
    return job;
}

bool run_job(const JobPointer& job, bool withBody) {
    // True here says that the transfer ran, not that it succeeded; the outcome is in the job's
    // error.
    if (!job->background || !withBody) {
        transfer(*job, withBody);
        return true;
    }
    // Created before the thread, which signals it. Manual reset keeps it signalled for each later
    // finished() call.
    job->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto* held = new JobPointer(job);
    uintptr_t thread = job->done ? _beginthreadex(nullptr, 0, &transfer_thread, held, 0, nullptr) : 0;
    if (!thread) {
        // No thread took ownership, so the pointer is freed here. The event is signalled as well,
        // or the job would count as running forever.
        delete held;
        fail(*job, TE_NO_ROOT);
        if (job->done) SetEvent(job->done);
        return false;
    }
    job->thread = reinterpret_cast<HANDLE>(thread);
    return true;
}

void release_job(DownloadJob& job) {
    // The flag goes first, so a thread between two reads stops as well as one whose read fails on
    // the closed handle. Foreground jobs have no thread to wait for.
    job.cancelled.store(true);
    close_handles(job);
    if (job.thread) WaitForSingleObject(job.thread, kReleaseWaitMs);
}

}  // namespace wisp
