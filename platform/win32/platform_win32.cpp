// The platform seam on Windows (wisp.exe): files, text, clock and console through Win32.
#include "platform/platform.h"
#include "platform/win32/win32_raii.h"

#include <vector>

namespace wisp::platform {

namespace {
using win32::from_wide;
using win32::wide;

// A GUI-subsystem process writes to redirected standard handles directly.
void write_handle(DWORD which, const WString& text) {
    HANDLE h = GetStdHandle(which);
    // The handle is null when the process was given no such stream; the text is then dropped
    // silently.
    if (h == INVALID_HANDLE_VALUE || h == nullptr) return;
    DWORD mode;
    // GetConsoleMode succeeds only for a console, which makes it the test: a console takes the
    // UTF-16 text as it is, a file or pipe gets UTF-8 bytes.
    if (GetConsoleMode(h, &mode)) {
        DWORD written;
        WriteConsoleW(h, text.c_str(), DWORD(text.length()), &written, nullptr);
        return;
    }
    ByteString bytes = encode_code_page(kCodePageUtf8, text.c_str(), text.length());
    DWORD written;
    WriteFile(h, bytes.c_str(), DWORD(bytes.length()), &written, nullptr);
}
}  // namespace

// The system maps each unit on its own: the ASCII start is mapped here, the rest by the system.
void upper_case(char16_t* s, int32_t n) {
    int32_t done = ascii_case_prefix(s, n, true);
    // When the prefix covers the whole text, `done` equals `n` and the system call is skipped.
    if (done < n) CharUpperBuffW(reinterpret_cast<wchar_t*>(s + done), DWORD(n - done));
}
void lower_case(char16_t* s, int32_t n) {
    int32_t done = ascii_case_prefix(s, n, false);
    if (done < n) CharLowerBuffW(reinterpret_cast<wchar_t*>(s + done), DWORD(n - done));
}

int compare_text(uint32_t locale, bool ignore_case, const char16_t* a, int32_t na, const char16_t* b, int32_t nb) {
    // The result is not a signed difference: subtract 2 to get a sign as strcmp gives, but test
    // for 0 (failure) first.
    return CompareStringW(LCID(locale), ignore_case ? NORM_IGNORECASE : 0, reinterpret_cast<const wchar_t*>(a), na,
                          reinterpret_cast<const wchar_t*>(b), nb);
}

// One conversion into room for n units: neither ANSI nor UTF-8 makes more units than bytes.
WString decode_code_page(uint32_t code_page, const char* bytes, int32_t n) {
    if (n <= 0) return WString();
    UINT cp = code_page == kCodePageAnsi ? CP_ACP : code_page;
    WString out;
    out.resize(n);
    // The three UTF-8 bytes E2 82 AC become one unit, so `out` starts with room for 3 and is cut
    // to 1 below. A failed conversion gives empty text.
    int units = MultiByteToWideChar(cp, 0, bytes, n, reinterpret_cast<wchar_t*>(out.mutable_data()), n);
    out.resize(units > 0 ? units : 0);
    return out;
}

ByteString encode_code_page(uint32_t code_page, const char16_t* s, int32_t n) {
    if (n <= 0) return ByteString();
    UINT cp = code_page == kCodePageAnsi ? CP_ACP : code_page;
    const wchar_t* w = reinterpret_cast<const wchar_t*>(s);
    // The first call only measures, because one unit can need up to three UTF-8 bytes. As `n` is
    // given explicitly, no terminator is counted or written.
    int bytes = WideCharToMultiByte(cp, 0, w, n, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return ByteString();
    ByteString out;
    out.resize(bytes);
    WideCharToMultiByte(cp, 0, w, n, out.mutable_data(), bytes, nullptr, nullptr);
    return out;
}

FileHandle file_open(const WString& path, FileAccess access) {
    DWORD rights = GENERIC_READ, disposition = OPEN_EXISTING;
    switch (access) {
        case FileAccess::Read: break;
        case FileAccess::ReadWriteExisting: rights |= GENERIC_WRITE; break;
        // OPEN_ALWAYS keeps the content of an existing file, while CREATE_ALWAYS in the next case
        // empties it.
        case FileAccess::ReadWriteAlways: rights |= GENERIC_WRITE; disposition = OPEN_ALWAYS; break;
        case FileAccess::ReadWriteCreate: rights |= GENERIC_WRITE; disposition = CREATE_ALWAYS; break;
    }
    // Full sharing lets others read, write, rename or delete the file while it is open here.
    HANDLE h = CreateFileW(wide(path), rights, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    return h == INVALID_HANDLE_VALUE ? kInvalidFile : FileHandle(h);
}

int64_t file_read(FileHandle h, void* dst, int64_t n) {
    int64_t total = 0;
    while (total < n) {
        // ReadFile counts in 32 bits, so large requests go in pieces of at most 1 GiB: 2.5 GiB
        // takes pieces of 1, 1 and 0.5.
        DWORD chunk = DWORD(n - total > 0x40000000 ? 0x40000000 : n - total), got = 0;
        // An error after some bytes returns those bytes; only an error at the very start gives -1.
        if (!ReadFile(HANDLE(h), static_cast<char*>(dst) + total, chunk, &got, nullptr)) return total ? total : -1;
        // Zero bytes means the end of the file, so the total may be less than `n`.
        if (got == 0) break;
        total += got;
    }
    return total;
}

int64_t file_write(FileHandle h, const void* src, int64_t n) {
    int64_t total = 0;
    while (total < n) {
        DWORD chunk = DWORD(n - total > 0x40000000 ? 0x40000000 : n - total), put = 0;
        // Unlike file_read(), a failure part way gives -1 even though earlier pieces were written.
        // A write of zero bytes counts as failure, else the loop would never end.
        if (!WriteFile(HANDLE(h), static_cast<const char*>(src) + total, chunk, &put, nullptr) || put == 0) return -1;
        total += put;
    }
    return total;
}

int64_t file_seek(FileHandle h, int64_t offset, SeekOrigin origin) {
    LARGE_INTEGER to, now;
    to.QuadPart = offset;
    // The cast needs the SeekOrigin values to equal FILE_BEGIN 0, FILE_CURRENT 1 and FILE_END 2.
    if (!SetFilePointerEx(HANDLE(h), to, &now, DWORD(origin))) return -1;
    return now.QuadPart;
}

int64_t file_size(FileHandle h) {
    LARGE_INTEGER size;
    return GetFileSizeEx(HANDLE(h), &size) ? size.QuadPart : -1;
}

void file_close(FileHandle h) {
    if (h != kInvalidFile) CloseHandle(HANDLE(h));
}

bool is_directory(const WString& path) {
    DWORD a = GetFileAttributesW(wide(path));
    // The failure value has all bits set, the directory bit included, so it must be ruled out
    // first.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Also true for a folder.
bool file_exists(const WString& path) { return GetFileAttributesW(wide(path)) != INVALID_FILE_ATTRIBUTES; }

bool is_path_separator(char16_t c) { return c == u'\\' || c == u'/'; }

WString full_path(const WString& path) {
    // A result that does not fit is answered with the size it needs (terminator included).
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
        DWORD n = GetFullPathNameW(wide(path), DWORD(buf.size()), buf.data(), nullptr);
        if (n == 0) return path;
        // On success `n` leaves the terminator out, so it is below the buffer size exactly when
        // the text fitted. The loop repeats in case the need has grown since, for example through
        // a changed current directory.
        if (n < buf.size()) return from_wide(buf.data(), int32_t(n));
        buf.resize(n);
    }
}

WString long_path(const WString& path) {
    wchar_t buf[MAX_PATH];
    DWORD n = GetLongPathNameW(wide(path), buf, MAX_PATH);
    // A path that does not exist, or whose long form does not fit, comes back unchanged.
    return (n == 0 || n >= MAX_PATH) ? path : from_wide(buf, int32_t(n));
}

WString current_directory() {
    wchar_t buf[MAX_PATH];
    DWORD n = GetCurrentDirectoryW(MAX_PATH, buf);
    return (n == 0 || n >= MAX_PATH) ? WString() : from_wide(buf, int32_t(n));
}

bool set_current_directory(const WString& path) { return SetCurrentDirectoryW(wide(path)) != 0; }

WString executable_path() {
    wchar_t buf[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
    // A cut path is reported as MAX_PATH units and becomes empty here, never a partial path.
    return from_wide(buf, int32_t(n < MAX_PATH ? n : 0));
}

bool get_environment(const WString& name, WString& value) {
    // The measuring call counts the terminator: "abc" gives 4, and the second call then returns 3.
    DWORD n = GetEnvironmentVariableW(wide(name), nullptr, 0);
    if (n == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
        value = WString();
        return true;
    }
    WString out;
    out.resize(int32_t(n));
    DWORD got = GetEnvironmentVariableW(wide(name), reinterpret_cast<wchar_t*>(out.mutable_data()), n);
    // If the value grew between the two calls, `got` is no longer below `n` and the result is
    // empty.
    out.resize(int32_t(got < n ? got : 0));
    value = out;
    return true;
}

int64_t write_std_bytes(bool toError, const void* bytes, int64_t n) {
    HANDLE h = GetStdHandle(toError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (h == INVALID_HANDLE_VALUE || h == nullptr) return -1;
    // The bytes go out as they are, with no console check or conversion as in write_handle(). The
    // result is `n`, or -1 on failure.
    return file_write(FileHandle(h), bytes, n);
}

void write_stdout(const WString& text) { write_handle(STD_OUTPUT_HANDLE, text); }
void write_stderr(const WString& text) { write_handle(STD_ERROR_HANDLE, text); }
void debug_output(const WString& text) { OutputDebugStringW(wide(text)); }

int message_box(uintptr_t owner, const WString& caption, const WString& text, uint32_t flags) {
    return MessageBoxW(HWND(owner), wide(text), wide(caption), flags);
}

// Wraps to 0 after about 49.7 days; an unsigned subtraction of two readings stays right across one
// wrap.
uint32_t tick_count() { return GetTickCount(); }

bool query_performance_counter(int64_t& count) {
    LARGE_INTEGER c;
    if (!QueryPerformanceCounter(&c)) return false;
    count = c.QuadPart;
    return true;
}

bool query_performance_frequency(int64_t& ticksPerSecond) {
    LARGE_INTEGER f;
    if (!QueryPerformanceFrequency(&f)) return false;
    // Divide a difference of two counter readings by this to get seconds: 5000000 at 10000000
    // ticks per second is 0.5.
    ticksPerSecond = f.QuadPart;
    return true;
}

void sleep_ms(uint32_t ms) { Sleep(ms); }

uintptr_t stack_low_end() {
    // The stack is one reservation: its allocation base is the far end.
    MEMORY_BASIC_INFORMATION info{};
    // `info` is a local, so its own address lies in the calling thread's stack and serves as the
    // address to look up. A failed query gives 0.
    if (!VirtualQuery(&info, &info, sizeof info)) return 0;
    return reinterpret_cast<uintptr_t>(info.AllocationBase);
}

}  // namespace wisp::platform
