// The platform seam on POSIX (wisp-host): files, text, clock and console through libc.
#include "platform/platform.h"
#include "platform/posix/posix_common.h"

#include <fcntl.h>
#include <pthread.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <locale.h>
#include <wctype.h>
#include <string>

namespace wisp::platform {

namespace {
// Implements file access, text comparison, code pages, clocks, environment and console output on
// libc calls. Paths arrive as UTF-16 and go through native_path() to become UTF-8 with forward
// slashes before a system call sees them; paths obtained from the system come back through
// from_native_path() with backslashes. A file handle is the descriptor number itself, and failed
// opens, reads and writes leave their cause through note_errno(). Case mapping and collation share
// one locale that is created on first use and kept for the life of the process.
WString from_native_path(const std::string& s) {
    WString w = from_utf8(s);
    char16_t* d = w.mutable_data();
    for (int32_t i = 0; i < w.length(); ++i)
        if (d[i] == u'/') d[i] = u'\\';
    return w;
}
// The locale of text comparison and case mapping: a language's collation when the machine has
// one (tools/setup makes en_US.UTF-8), else plain UTF-8.
locale_t text_locale() {
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_ALL_MASK, "en_US.UTF-8", locale_t(0));
        return l ? l : newlocale(LC_ALL_MASK, "C.UTF-8", locale_t(0));
    }();
    return locale;
}

// Maps one UTF-16 unit to one unit, so a text never changes length and can be mapped in place.
// ASCII is handled by arithmetic without asking the locale.
char16_t map_case(char16_t c, bool upper) {
    if (c < 0x80) {
        if (upper && c >= u'a' && c <= u'z') return char16_t(c - 32);
        if (!upper && c >= u'A' && c <= u'Z') return char16_t(c + 32);
        return c;
    }
    // Half of a surrogate pair is not a character by itself, so it passes through unchanged.
    if (c >= 0xD800 && c <= 0xDFFF) return c;
    locale_t locale = text_locale();
    wint_t m = !locale ? wint_t(c) : upper ? towupper_l(wint_t(c), locale) : towlower_l(wint_t(c), locale);
    // A mapping that does not fit in one unit is dropped and the original character kept.
    return m <= 0xFFFF ? char16_t(m) : c;
}

// Gives 1 for less, 2 for equal and 3 for greater, the same scale compare_text() returns. When one
// text is a prefix of the other the shorter comes first: "ab" against "abc" gives 1.
int code_unit_order(const char16_t* a, int32_t na, const char16_t* b, int32_t nb) {
    int32_t n = na < nb ? na : nb;
    for (int32_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? 1 : 3;
    return na == nb ? 2 : (na < nb ? 1 : 3);
}

// UTF-16 to the C library's wide characters (code points); false at an embedded NUL, which
// collation cannot see past.
bool to_wide_chars(const char16_t* s, int32_t n, std::wstring& out) {
    out.clear();
    for (int32_t i = 0; i < n; ++i) {
        char32_t c = s[i];
        if (c == 0) return false;
        // Joins a valid surrogate pair into one code point and steps over its second half: D83D
        // DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. An unpaired half is passed on as it is.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        out.push_back(wchar_t(c));
    }
    return true;
}
}  // namespace

std::string native_path(const WString& path) {
    std::string s = to_utf8(path);
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

// The ASCII start is mapped in place in one go, the rest unit by unit.
void upper_case(char16_t* s, int32_t n) {
    for (int32_t i = ascii_case_prefix(s, n, true); i < n; ++i) s[i] = map_case(s[i], true);
}
void lower_case(char16_t* s, int32_t n) {
    for (int32_t i = ascii_case_prefix(s, n, false); i < n; ++i) s[i] = map_case(s[i], false);
}

// The locale's collation of the (case-folded) texts; texts it finds equal but that differ are
// ordered by code unit, so only the same text, up to case, compares equal.
int compare_text(uint32_t, bool ignore_case, const char16_t* a, int32_t na, const char16_t* b, int32_t nb) {
    WString x(a, na), y(b, nb);
    if (ignore_case) {
        // The folding works on the local copies x and y, so the caller's buffers stay untouched.
        lower_case(x.mutable_data(), na);
        lower_case(y.mutable_data(), nb);
    }
    int units = code_unit_order(x.c_str(), na, y.c_str(), nb);
    std::wstring wx, wy;
    locale_t locale = text_locale();
    // The code unit order is the final answer when the texts are identical, when no locale could
    // be created, or when an embedded NUL would cut the collation short.
    if (units == 2 || !locale || !to_wide_chars(x.c_str(), na, wx) || !to_wide_chars(y.c_str(), nb, wy)) return units;
    int r = wcscoll_l(wx.c_str(), wy.c_str(), locale);
    return r < 0 ? 1 : r > 0 ? 3 : units;
}

// ANSI is Windows-1252's Latin-1 subset here; code page 65001 is UTF-8.
WString decode_code_page(uint32_t code_page, const char* bytes, int32_t n) {
    if (code_page == kCodePageUtf8) return from_utf8(std::string_view(bytes, size_t(n)));
    WString out;
    out.reserve(n);
    // The step through unsigned char keeps bytes from 0x80 up from being sign-extended where char
    // is signed: byte 0xE9 must become U+00E9, not U+FFE9.
    for (int32_t i = 0; i < n; ++i) out.push_back(char16_t(static_cast<unsigned char>(bytes[i])));
    return out;
}

ByteString encode_code_page(uint32_t code_page, const char16_t* s, int32_t n) {
    if (code_page == kCodePageUtf8) {
        std::string u = to_utf8(s, size_t(n));
        return ByteString(u.data(), int32_t(u.size()));
    }
    ByteString out;
    out.reserve(n);
    for (int32_t i = 0; i < n; ++i) out.push_back(s[i] < 0x100 ? char(s[i]) : '?');
    return out;
}

FileHandle file_open(const WString& path, FileAccess access) {
    int flags = O_RDONLY;
    switch (access) {
        case FileAccess::Read: flags = O_RDONLY; break;
        case FileAccess::ReadWriteExisting: flags = O_RDWR; break;
        case FileAccess::ReadWriteAlways: flags = O_RDWR | O_CREAT; break;
        case FileAccess::ReadWriteCreate: flags = O_RDWR | O_CREAT | O_TRUNC; break;
    }
    std::string p = native_path(path);
    struct stat st;
    bool exists = stat(p.c_str(), &st) == 0;
    // Checked before open() because the owner's write bit has to count even for a user whom the
    // system would let write anyway. A file that does not exist yet skips this test and is left to
    // the open flags.
    if (exists && (S_ISDIR(st.st_mode) || (access != FileAccess::Read && !(st.st_mode & S_IWUSR)))) {
        errno = EACCES;  // a folder, or a read-only file (even for the superuser), as Windows reports it
        note_errno();
        return kInvalidFile;
    }
    int fd = ::open(p.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) note_errno();
    return fd < 0 ? kInvalidFile : FileHandle(fd);
}

// Repeats read() until n bytes have arrived or the input ends, since one call may return fewer. A
// result below n therefore means end of file or an error after some data; -1 is given only when
// nothing was read before the error.
int64_t file_read(FileHandle h, void* dst, int64_t n) {
    int64_t total = 0;
    while (total < n) {
        ssize_t r = ::read(int(h), static_cast<char*>(dst) + total, size_t(n - total));
        if (r < 0) {
            note_errno();
            return total ? total : -1;
        }
        if (r == 0) break;
        total += r;
    }
    return total;
}

// Either all n bytes are written or the result is -1. After a failure part of the data may already
// be in the file.
int64_t file_write(FileHandle h, const void* src, int64_t n) {
    int64_t total = 0;
    while (total < n) {
        ssize_t w = ::write(int(h), static_cast<const char*>(src) + total, size_t(n - total));
        if (w <= 0) {
            note_errno();
            return -1;
        }
        total += w;
    }
    return total;
}

int64_t file_seek(FileHandle h, int64_t offset, SeekOrigin origin) {
    // Indexed by the numeric value of origin, so the order here must match the enumerators of
    // SeekOrigin.
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    off_t r = ::lseek(int(h), off_t(offset), whence[int(origin)]);
    return r < 0 ? -1 : int64_t(r);
}

// Asks the descriptor for its size, which leaves the read and write position where it is.
int64_t file_size(FileHandle h) {
    struct stat st;
    return fstat(int(h), &st) == 0 ? int64_t(st.st_size) : -1;
}

void file_close(FileHandle h) {
    if (h != kInvalidFile) ::close(int(h));
}

bool is_directory(const WString& path) {
    struct stat st;
    return stat(native_path(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// True for folders as well as files; is_directory() tells them apart.
bool file_exists(const WString& path) {
    struct stat st;
    return stat(native_path(path).c_str(), &st) == 0;
}

bool is_path_separator(char16_t c) { return c == u'\\' || c == u'/'; }

// Makes a path absolute and folds it purely as text, so the target need not exist and symbolic
// links are not resolved. An empty path, or one whose working directory cannot be read, is
// returned unchanged.
WString full_path(const WString& path) {
    std::string p = native_path(path);
    if (p.empty()) return path;
    if (p[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) return path;
        p = std::string(cwd) + "/" + p;
    }
    // Fold "." and ".." segments.
    std::string out;
    size_t i = 0;
    while (i < p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        std::string seg = p.substr(i, j - i);
        if (seg == "..") {
            // Drops the last segment kept so far: for "/a/b/../c" the text goes "/a", "/a/b",
            // "/a", "/a/c". At the root there is nothing left to drop, so ".." stays at the root.
            size_t k = out.rfind('/');
            out.resize(k == std::string::npos ? 0 : k);
        } else if (!seg.empty() && seg != ".") {
            out += "/" + seg;
        }
        i = j + 1;
    }
    // Folding loses a trailing separator, so it is put back; for the root the next line supplies
    // the single slash.
    if (p.back() == '/' && !out.empty()) out += "/";
    return from_native_path(out.empty() ? "/" : out);
}

WString long_path(const WString& path) { return path; }

WString current_directory() {
    char cwd[PATH_MAX];
    return getcwd(cwd, sizeof cwd) ? from_native_path(cwd) : WString();
}

bool set_current_directory(const WString& path) { return chdir(native_path(path).c_str()) == 0; }

WString executable_path() {
    char buf[PATH_MAX];
    // readlink() does not terminate its result, so one byte of the buffer is held back for the NUL
    // added below.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return WString();
    buf[n] = 0;
    return from_native_path(buf);
}

// A variable that is set but empty counts as found; value is left alone when the variable is
// missing.
bool get_environment(const WString& name, WString& value) {
    const char* v = std::getenv(to_utf8(name).c_str());
    if (!v) return false;
    value = from_utf8(v);
    return true;
}

int64_t write_std_bytes(bool toError, const void* bytes, int64_t n) {
    std::FILE* stream = toError ? stderr : stdout;
    // The bytes go straight to the descriptor, past the stdio buffer, so text already buffered
    // must be flushed first to keep the output in order.
    std::fflush(stream);
    return file_write(FileHandle(toError ? 2 : 1), bytes, n);
}

void write_stdout(const WString& text) {
    std::string s = to_utf8(text);
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fflush(stdout);
}

void write_stderr(const WString& text) {
    std::string s = to_utf8(text);
    std::fwrite(s.data(), 1, s.size(), stderr);
    std::fflush(stderr);
}

void debug_output(const WString&) {}

// No desktop here: a message box is shown on standard error.
int message_box(uintptr_t, const WString& caption, const WString& text, uint32_t) {
    write_stderr(caption + WString(u": ") + text + WString(u"\n"));
    // Returns at once with a fixed answer, as nobody can press a button.
    return 1;
}

uint32_t tick_count() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Computed in 64 bits and then cut to 32, so the count wraps to 0 after 2^32 ms, about 49.7
    // days. Differences taken in unsigned 32-bit arithmetic stay right across one wrap.
    return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

bool query_performance_counter(int64_t& count) {
    timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return false;
    // Counts nanoseconds, which is why query_performance_frequency() reports 1000000000 ticks per
    // second; the two must change together.
    count = int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    return true;
}

bool query_performance_frequency(int64_t& ticksPerSecond) {
    ticksPerSecond = 1000000000;
    return true;
}

void sleep_ms(uint32_t ms) {
    timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    // When a signal interrupts the sleep, nanosleep() stores the time left in the same ts, so the
    // next round sleeps only the rest. For 1500 ms the first request is 1 s and 500000000 ns.
    while (nanosleep(&ts, &ts) != 0) {}
}

// Gives the lowest address of the calling thread's stack, or 0 when it cannot be found out. The
// attributes hold resources and are released before the result is checked, so both outcomes free
// them.
uintptr_t stack_low_end() {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
    void* low = nullptr;
    size_t size = 0;
    int rc = pthread_attr_getstack(&attributes, &low, &size);
    pthread_attr_destroy(&attributes);
    return rc == 0 ? reinterpret_cast<uintptr_t>(low) : 0;
}

}  // namespace wisp::platform
