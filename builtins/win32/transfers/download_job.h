// DownloadJob: one transfer over WinINet (HTTP, HTTPS or FTP) to a file or to memory, run in
// the foreground or on a thread of its own.
//
// A background job's record is shared between the script thread and its transfer thread
// (shared_ptr), so releasing a job whose thread does not end in time leaves the record valid
// for the thread. The thread writes progress and results into atomics and signals `done` last;
// the script thread only reads them, and cancels by setting `cancelled` and closing the
// WinINet handles, which makes a running read fail.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/wstring.h"

namespace wisp {

// The user-agent text until the script sets one.
inline constexpr char16_t kDefaultAgent[] = u"Wisp/1.0";

struct ProxyConfig {
    int32_t mode = 0;  // 0 the system's settings, 1 direct, 2 the proxy named here
    WString user;
    WString password;
    WString proxy;
};

struct TransferSettings {
    ProxyConfig http;
    ProxyConfig ftp;
    WString agent = WString(kDefaultAgent);
};



// The job's error codes (the script's error value).
enum TransferError : int32_t {
    TE_NONE = 0,
    TE_BAD_URL = 1,
    TE_REFUSED_SCHEME = 2,
    TE_NO_ROOT = 3,
    TE_HTTP_CONNECT = 11,
    TE_HTTP_OPEN = 12,
    TE_HTTP_REQUEST = 13,
    TE_FTP_CONNECT = 21,
    TE_FTP_OPEN = 22,
    TE_FILE_OPEN = 31,
    TE_READ = 32,
    TE_NO_DATA = 33,
    TE_FTP_PROXY_OPEN = 41,
    TE_FTP_PROXY_REQUEST = 42,
};

// Option bits of the transfer built-ins.
enum TransferOption : int32_t {
    TO_RELOAD = 1,
    TO_IGNORE_CERTIFICATE = 2,
    TO_FTP_ASCII = 4,
    TO_FTP_BINARY = 8,
    TO_STAY_OFFLINE = 0x10,
};

// A WinINet handle that one side closes: whoever takes it first.
class SharedInternetHandle {
public:
    void set(HINTERNET h) { h_.store(h); }
    HINTERNET get() const { return h_.load(); }
    void close() {
        if (HINTERNET h = h_.exchange(nullptr)) InternetCloseHandle(h);
    }

private:
    std::atomic<HINTERNET> h_{nullptr};
};

struct DownloadJob {
    SharedInternetHandle connection;      // the request, FTP file or URL handle
    SharedInternetHandle session;         // the server connection of InternetConnectW
    SharedInternetHandle internetHandle;  // the root handle
    std::atomic<uint64_t> bytesRead{0};
    std::atomic<uint64_t> size{0};
    std::atomic<int32_t> error{0};
    std::atomic<int32_t> systemError{0};
    WString url;
    bool toMemory = false;
    WString file;
    std::vector<char> received;  // the body when toMemory
    uint32_t flags = 0;
    int32_t options = 0;
    TransferSettings settings;
    bool background = false;
    HANDLE done = nullptr;    // manual-reset, signalled when a background job ends
    HANDLE thread = nullptr;  // the transfer thread of a background job
    int32_t id = 0;
    bool goOnline = true;
    std::atomic<bool> cancelled{false};

    ~DownloadJob();
    bool finished() const { return !done || WaitForSingleObject(done, 0) == WAIT_OBJECT_0; }
};

using JobPointer = std::shared_ptr<DownloadJob>;

// A job with its number taken from the process-wide counter.
JobPointer make_job(const WString& url, const WString& file, int32_t options, const TransferSettings& settings);
// Runs the job: downloads (transfer) or only asks for the size. A background download starts
// its thread and returns at once; false when the thread could not start (error set).
bool run_job(const JobPointer& job, bool transfer);
// Cancels what still runs, waits up to 10 s for the thread, and closes the job's handles.
void release_job(DownloadJob& job);

}  // namespace wisp
