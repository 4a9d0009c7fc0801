// File-system services on POSIX (wisp-host): libc calls, errno mapped to the Windows codes.
#include "platform/files.h"
#include "platform/posix/posix_common.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace wisp::platform {

// Carries out file operations through libc while keeping Windows conventions for attributes,
// times, wildcards and error codes. Paths are converted to native UTF-8 first, and a failing call
// leaves its code in this per-thread variable for last_error(). Success does not clear it, so the
// code means something only right after a failure. Searches and single lookups both fill their
// entries through stat_entry, which keeps their results alike.
thread_local uint32_t lastError = 0;

uint32_t system_error_from_errno(int e) {
    switch (e) {
        case ENOENT: return kErrorFileNotFound;
        case ENOTDIR: return kErrorPathNotFound;
        case EACCES:
        case EPERM: return kErrorAccessDenied;
        case EROFS: return kErrorWriteProtect;
        case EEXIST: return kErrorAlreadyExists;
        case EXDEV: return kErrorNotSameDevice;
        case ENOSPC:
        case EDQUOT: return kErrorDiskFull;
        case ENOTEMPTY: return kErrorDirNotEmpty;
        case EBADF: return kErrorInvalidHandle;
        case EISDIR: return kErrorAccessDenied;
        // Any errno not listed comes out as an invalid parameter.
        default: return kErrorInvalidParameter;
    }
}

void note_errno() { lastError = system_error_from_errno(errno); }
uint32_t last_error() { return lastError; }
void set_last_error(uint32_t code) { lastError = code; }

namespace {

// Returns false so that callers can write "call == 0 || fail_errno()". It must run before another
// libc call can change errno.
bool fail_errno() {
    lastError = system_error_from_errno(errno);
    return false;
}

bool fail_with(uint32_t code) {
    lastError = code;
    return false;
}

// Seconds from the start of 1601 to the start of 1970.
constexpr uint64_t kUnixEpochIn1601 = 11644473600ull;
uint64_t file_time(const timespec& t) {
    // Seconds become 100-ns units. The Unix epoch plus 100 ns gives 116444736000000001.
    return (uint64_t(t.tv_sec) + kUnixEpochIn1601) * 10000000ull + uint64_t(t.tv_nsec) / 100;
}
timespec unix_time(uint64_t t) {
    timespec ts;
    // The subtraction is signed so that times before 1970 become negative seconds; time 0 gives
    // -11644473600. The nanoseconds stay non-negative either way.
    ts.tv_sec = time_t(int64_t(t / 10000000ull) - int64_t(kUnixEpochIn1601));
    ts.tv_nsec = long(t % 10000000ull) * 100;
    return ts;
}

uint32_t attributes_of(const struct stat& st, const std::string& name) {
    uint32_t a = S_ISDIR(st.st_mode) ? FA_DIRECTORY : FA_ARCHIVE;
    if (!(st.st_mode & S_IWUSR)) a |= FA_READONLY;
    // A leading dot stands for hidden, except in the folder entries "." (excluded by the length
    // test) and "..".
    if (name.size() > 1 && name[0] == '.' && name != "..") a |= FA_HIDDEN;
    return a;
}

bool stat_entry(const std::string& path, const std::string& name, FindEntry& e) {
    struct stat st, link;
    // stat follows links, so attributes, size and times are the target's. On failure the entry is
    // left as it was.
    if (stat(path.c_str(), &st) != 0) return fail_errno();
    e.name = from_utf8(name);
    e.attributes = attributes_of(st, name);
    // lstat looks at the link itself, which is how a link to a folder gets the bit that stops
    // walks from descending.
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) e.attributes |= FA_REPARSE_POINT;
    e.size = S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size);
    e.times[0] = file_time(st.st_mtim);
    // The status-change time fills the creation slot.
    e.times[1] = file_time(st.st_ctim);
    e.times[2] = file_time(st.st_atim);
    return true;
}

// * and ? over bytes of UTF-8 names; `*.*` matches every name, as on Windows.
bool wildcard_match(const char* p, const char* s) {
    if (std::string_view(p) == "*.*") return true;
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*s) {
        if (*p == '*') {
            // Remembers the latest star and lets it match nothing at first; resume is where its
            // match ends.
            star = p++;
            resume = s;
        } else if (*p == '?' || *p == *s) {
            ++p;
            ++s;
        } else if (star) {
            // On a mismatch the star takes one more byte and matching restarts after it. With
            // "*ab" and "aab", b fails against the second a, the star takes the first a, and "ab"
            // then fits.
            p = star + 1;
            s = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    return *p == 0;
}

void split_pattern(const std::string& pattern, std::string& folder, std::string& name) {
    size_t slash = pattern.rfind('/');
    folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : pattern.substr(0, slash));
    name = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
}
}  // namespace


bool file_flush(FileHandle h) { return fsync(int(h)) == 0 || fail_errno(); }

uint32_t file_attributes(const WString& path) {
    std::string p = native_path(path);
    struct stat st;
    if (stat(p.c_str(), &st) != 0) {
        fail_errno();
        return kInvalidAttributes;
    }
    size_t slash = p.find_last_of('/');
    return attributes_of(st, slash == std::string::npos ? p : p.substr(slash + 1));
}

bool set_file_attributes(const WString& path, uint32_t attributes) {
    std::string p = native_path(path);
    struct stat st;
    if (stat(p.c_str(), &st) != 0) return fail_errno();
    uint32_t kept = FA_READONLY | FA_ARCHIVE | FA_NORMAL | FA_DIRECTORY;
    // Bits outside kept must equal the current ones. Asking for hidden on "a.txt" fails, while
    // ".a", already hidden by its name, may keep the bit.
    if ((attributes & ~kept) != (file_attributes(path) & ~kept)) return fail_with(kErrorNotSupported);
    mode_t mode = st.st_mode & 07777;
    // Read-only removes write permission for everyone, but clearing it returns only the owner's:
    // 0664 becomes 0444, then 0644.
    mode = (attributes & FA_READONLY) ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
    return chmod(p.c_str(), mode) == 0 || fail_errno();
}

bool set_file_time(const WString& path, FileTimeKind kind, uint64_t time) {
    if (kind == FileTimeKind::Created) return fail_with(kErrorNotSupported);
    // UTIME_OMIT leaves a time unchanged. Slot 0 is access and slot 1 modification, so only the
    // chosen one is replaced.
    timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
    times[kind == FileTimeKind::Accessed ? 0 : 1] = unix_time(time);
    return utimensat(AT_FDCWD, native_path(path).c_str(), times, 0) == 0 || fail_errno();
}

CalendarTime local_now() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    CalendarTime c;
    file_time_to_local(file_time(ts), c);
    return c;
}

bool local_to_file_time(const CalendarTime& c, uint64_t& time) {
    struct tm t = {};
    t.tm_year = c.year - 1900;
    t.tm_mon = c.month - 1;
    t.tm_mday = c.day;
    t.tm_hour = c.hour;
    t.tm_min = c.minute;
    t.tm_sec = c.second;
    // Lets mktime work out whether daylight saving applies on that date.
    t.tm_isdst = -1;
    if (c.month < 1 || c.month > 12 || c.day < 1 || c.day > 31 || c.hour > 23 || c.minute > 59 || c.second > 59 ||
        c.year < 1601)
        return fail_with(kErrorInvalidParameter);
    // mktime normalises t in place, and the next check relies on it: 31 April turns into 1 May,
    // and 1 differs from 31.
    time_t secs = mktime(&t);
    if (t.tm_mday != c.day) return fail_with(kErrorInvalidParameter);  // a day past the month's end
    time = (uint64_t(int64_t(secs) + int64_t(kUnixEpochIn1601))) * 10000000ull + uint64_t(c.millisecond) * 10000ull;
    return true;
}

bool file_time_to_local(uint64_t time, CalendarTime& c) {
    timespec ts = unix_time(time);
    struct tm t;
    if (!localtime_r(&ts.tv_sec, &t)) return fail_with(kErrorInvalidParameter);
    c = CalendarTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                     int32_t(ts.tv_nsec / 1000000)};
    return true;
}

struct FileSearch::State {
    // Stays null for an exact-name search, which makes next() report no more files.
    DIR* dir = nullptr;
    std::string folder;
    std::string pattern;
    bool dotsSent[2] = {false, false};  // readdir gives them in no fixed order; sent first
};

FileSearch::FileSearch() = default;
FileSearch::~FileSearch() { close(); }

bool FileSearch::first(const WString& pattern, FindEntry& entry) {
    close();
    auto s = std::make_unique<State>();
    split_pattern(native_path(pattern), s->folder, s->pattern);
    if (s->pattern.find_first_of("*?") == std::string::npos) {
        // An exact name: one entry at most, no folder listing.
        if (!stat_entry(s->folder + "/" + s->pattern, s->pattern, entry)) return false;
        // The search counts as open although no folder is being read.
        state_ = std::move(s);
        return true;
    }
    s->dir = opendir(s->folder.c_str());
    if (!s->dir) return fail_errno();
    // next() reads from state_, so the new state must be in place before the first match is
    // fetched.
    state_ = std::move(s);
    if (next(entry)) return true;
    close();
    // Replaces the no-more-files code from next(), since here not even one entry matched.
    return fail_with(kErrorFileNotFound);
}

bool FileSearch::next(FindEntry& entry) {
    if (!state_ || !state_->dir) return fail_with(kErrorNoMoreFiles);
    for (int i = 0; i < 2; ++i) {
        if (state_->dotsSent[i]) continue;
        // Marked before the match is tested, so each of the two is tried once per search. A
        // pattern such as *.txt passes over both.
        state_->dotsSent[i] = true;
        const char* dots = i == 0 ? "." : "..";
        if (wildcard_match(state_->pattern.c_str(), dots) && stat_entry(state_->folder + "/" + dots, dots, entry))
            return true;
    }
    while (dirent* d = readdir(state_->dir)) {
        std::string name = d->d_name;
        if (name == "." || name == "..") continue;
        if (!wildcard_match(state_->pattern.c_str(), name.c_str())) continue;
        // A name that cannot be read with stat is passed over and the listing goes on.
        if (stat_entry(state_->folder + "/" + name, name, entry)) return true;
    }
    return fail_with(kErrorNoMoreFiles);
}

void FileSearch::close() {
    if (state_ && state_->dir) closedir(state_->dir);
    state_.reset();
}

bool FileSearch::is_open() const { return state_ != nullptr; }

bool find_entry(const WString& path, FindEntry& entry) {
    std::string folder, name;
    split_pattern(native_path(path), folder, name);
    // Nothing is expanded here: a * in the name is looked up as a literal character.
    return stat_entry(folder + "/" + name, name, entry);
}

bool create_directory(const WString& path) { return mkdir(native_path(path).c_str(), 0777) == 0 || fail_errno(); }
bool remove_directory(const WString& path) {
    std::string p = native_path(path);
    struct stat st;
    // rmdir refuses a symbolic link, so the link itself is unlinked and its target stays.
    if (lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return unlink(p.c_str()) == 0 || fail_errno();
    return rmdir(p.c_str()) == 0 || fail_errno();
}

bool delete_file(const WString& path) {
    std::string p = native_path(path);
    struct stat st;
    if (stat(p.c_str(), &st) != 0) return fail_errno();
    if (S_ISDIR(st.st_mode)) return fail_with(kErrorAccessDenied);
    if (!(st.st_mode & S_IWUSR)) return fail_with(kErrorAccessDenied);  // read-only, as on Windows
    return unlink(p.c_str()) == 0 || fail_errno();
}

bool copy_file(const WString& from, const WString& to) {
    FileHandle in = file_open(from, FileAccess::Read);
    if (in == kInvalidFile) return fail_errno();
    std::string dest = native_path(to);
    struct stat st;
    // A read-only destination is refused before opening it would empty it. A missing one fails
    // stat and passes.
    if (stat(dest.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR)) {
        file_close(in);
        return fail_with(kErrorAccessDenied);
    }
    FileHandle out = file_open(to, FileAccess::ReadWriteCreate);
    if (out == kInvalidFile) {
        // The code is recorded before file_close, which could change errno.
        fail_errno();
        file_close(in);
        return false;
    }
    static constexpr int64_t kChunk = 1 << 16;
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    bool ok = true;
    for (;;) {
        int64_t got = file_read(in, buffer.get(), kChunk);
        // A write shorter than asked counts as a failure, just like -1.
        if (got < 0 || (got > 0 && file_write(out, buffer.get(), got) != got)) {
            ok = fail_errno();
            break;
        }
        if (got == 0) break;
    }
    file_close(in);
    file_close(out);
    if (!ok) unlink(dest.c_str());  // never leave a half copy behind
    return ok;
}

bool move_file(const WString& from, const WString& to) {
    std::string a = native_path(from), b = native_path(to);
    struct stat st;
    // rename would silently replace the destination, so an existing one is refused first. lstat
    // also finds a link whose target is gone.
    if (lstat(b.c_str(), &st) == 0) return fail_with(kErrorAlreadyExists);
    return rename(a.c_str(), b.c_str()) == 0 || fail_errno();
}

bool replace_file(const WString& from, const WString& to) {
    return rename(native_path(from).c_str(), native_path(to).c_str()) == 0 || fail_errno();
}

bool create_hard_link(const WString& link, const WString& target) {
    // The :: reaches the libc function past the parameter of the same name. libc takes the
    // existing file first, the reverse of this function's order.
    return ::link(native_path(target).c_str(), native_path(link).c_str()) == 0 || fail_errno();
}

}  // namespace wisp::platform
