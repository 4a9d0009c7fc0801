// File-system services on Windows: thin calls of the Win32 file API.
#include <windows.h>

#include "platform/files.h"
#include "platform/win32/win32_raii.h"

namespace wisp::platform {

namespace {
using win32::wide;

// High half 1 and low half 2 give 0x100000002; split() undoes this exactly.
uint64_t join(const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; }
FILETIME split(uint64_t t) { return FILETIME{DWORD(t & 0xFFFFFFFFu), DWORD(t >> 32)}; }

void fill_entry(const WIN32_FIND_DATAW& d, FindEntry& e) {
    e.name = WString(reinterpret_cast<const char16_t*>(d.cFileName));
    e.attributes = d.dwFileAttributes;
    e.size = (uint64_t(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
    // The slots have a fixed order: 0 modified, 1 created, 2 accessed.
    e.times[0] = join(d.ftLastWriteTime);
    e.times[1] = join(d.ftCreationTime);
    e.times[2] = join(d.ftLastAccessTime);
}

CalendarTime calendar(const SYSTEMTIME& s) {
    return CalendarTime{s.wYear, s.wMonth, s.wDay, s.wHour, s.wMinute, s.wSecond, s.wMilliseconds};
}
}  // namespace

// Read this right after the failing call, since a later system call may replace the value.
uint32_t last_error() { return GetLastError(); }
void set_last_error(uint32_t code) { SetLastError(code); }

bool file_flush(FileHandle h) { return FlushFileBuffers(HANDLE(h)) != 0; }

uint32_t file_attributes(const WString& path) { return GetFileAttributesW(wide(path)); }
bool set_file_attributes(const WString& path, uint32_t attributes) {
    return SetFileAttributesW(wide(path), attributes) != 0;
}

bool set_file_time(const WString& path, FileTimeKind kind, uint64_t time) {
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder, so folders can be given
    // times too.
    win32::ScopedFile h(CreateFileW(wide(path), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h) return false;
    FILETIME t = split(time);
    // A null pointer leaves that time as it is, so only the one chosen by `kind` changes.
    BOOL ok = SetFileTime(h.get(), kind == FileTimeKind::Created ? &t : nullptr,
                          kind == FileTimeKind::Accessed ? &t : nullptr, kind == FileTimeKind::Modified ? &t : nullptr);
    // Closing the handle may change the last error. It is saved before the close and put back
    // after, so that last_error() still tells how SetFileTime ended.
    DWORD error = GetLastError();
    h.reset();
    SetLastError(error);
    return ok != 0;
}

CalendarTime local_now() {
    SYSTEMTIME s;
    GetLocalTime(&s);
    return calendar(s);
}

bool local_to_file_time(const CalendarTime& c, uint64_t& time) {
    // The weekday stays 0, as SystemTimeToFileTime ignores it.
    SYSTEMTIME s{};
    s.wYear = WORD(c.year);
    s.wMonth = WORD(c.month);
    s.wDay = WORD(c.day);
    s.wHour = WORD(c.hour);
    s.wMinute = WORD(c.minute);
    s.wSecond = WORD(c.second);
    s.wMilliseconds = WORD(c.millisecond);
    FILETIME local, utc;
    // Impossible fields, such as month 13, fail here and leave `time` untouched. The step to UTC
    // uses the offset in force now, not the one at the given date; file_time_to_local() does the
    // same in reverse.
    if (!SystemTimeToFileTime(&s, &local) || !LocalFileTimeToFileTime(&local, &utc)) return false;
    time = join(utc);
    return true;
}

bool file_time_to_local(uint64_t time, CalendarTime& c) {
    FILETIME utc = split(time), local;
    SYSTEMTIME s;
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &s)) return false;
    c = calendar(s);
    return true;
}

struct FileSearch::State {
    win32::ScopedFind handle;
};

FileSearch::FileSearch() = default;
FileSearch::~FileSearch() { close(); }

bool FileSearch::first(const WString& pattern, FindEntry& entry) {
    // An earlier search ends even if the new one then finds nothing.
    close();
    WIN32_FIND_DATAW d;
    win32::ScopedFind h(FindFirstFileW(wide(pattern), &d));
    if (!h) return false;
    // The state is created only after a match, so is_open() is true just while a valid handle is
    // held. On failure `entry` keeps its old content.
    state_ = std::make_unique<State>();
    state_->handle = std::move(h);
    fill_entry(d, entry);
    return true;
}

bool FileSearch::next(FindEntry& entry) {
    WIN32_FIND_DATAW d;
    // Without an open search this is simply false. Reaching the end does not close the search: the
    // handle stays until close(), another first() or the destructor.
    if (!state_ || !FindNextFileW(state_->handle.get(), &d)) return false;
    fill_entry(d, entry);
    return true;
}

void FileSearch::close() { state_.reset(); }

bool FileSearch::is_open() const { return state_ != nullptr; }

bool find_entry(const WString& path, FindEntry& entry) {
    WIN32_FIND_DATAW d;
    // The search handle is a temporary that lives only for this test; the data is already in `d`.
    if (!win32::ScopedFind(FindFirstFileW(wide(path), &d))) return false;
    fill_entry(d, entry);
    return true;
}

bool create_directory(const WString& path) { return CreateDirectoryW(wide(path), nullptr) != 0; }
bool remove_directory(const WString& path) { return RemoveDirectoryW(wide(path)) != 0; }
bool delete_file(const WString& path) { return DeleteFileW(wide(path)) != 0; }
// FALSE lets the copy overwrite an existing target.
bool copy_file(const WString& from, const WString& to) { return CopyFileW(wide(from), wide(to), FALSE) != 0; }
bool move_file(const WString& from, const WString& to) { return MoveFileW(wide(from), wide(to)) != 0; }
bool replace_file(const WString& from, const WString& to) {
    // Unlike move_file(), this takes the place of an existing file. Without MOVEFILE_COPY_ALLOWED
    // it fails across volumes.
    return MoveFileExW(wide(from), wide(to), MOVEFILE_REPLACE_EXISTING) != 0;
}
bool create_hard_link(const WString& link, const WString& target) {
    return CreateHardLinkW(wide(link), wide(target), nullptr) != 0;
}

}  // namespace wisp::platform
