// File-system services of the file built-ins: errors, attributes, times, searches, copies,
// moves, links and folders; win32/ and posix/ implement it (POSIX maps errno to the codes below).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/file_handles.h"
#include "base/wstring.h"

namespace wisp::platform {

// System error codes (the Windows numbering, used on both sides).
enum SystemError : uint32_t {
    kErrorNone = 0,
    kErrorFileNotFound = 2,
    kErrorPathNotFound = 3,
    kErrorAccessDenied = 5,
    kErrorInvalidHandle = 6,
    kErrorNotSameDevice = 17,
    kErrorNoMoreFiles = 18,
    kErrorWriteProtect = 19,
    kErrorFileExists = 80,
    kErrorNotSupported = 50,
    kErrorInvalidParameter = 87,
    kErrorDiskFull = 112,
    kErrorDirNotEmpty = 145,
    kErrorAlreadyExists = 183,
};
// The code of the last failed call on this thread (GetLastError, or errno mapped).
uint32_t last_error();
void set_last_error(uint32_t code);

// Flushes the system's buffers of an open file to the disk (FlushFileBuffers, fsync).
bool file_flush(FileHandle h);

// Attribute bits as Windows numbers them.
enum FileAttribute : uint32_t {
    FA_READONLY = 0x1,
    FA_HIDDEN = 0x2,
    FA_SYSTEM = 0x4,
    FA_DIRECTORY = 0x10,
    FA_ARCHIVE = 0x20,
    FA_NORMAL = 0x80,
    FA_TEMPORARY = 0x100,
    FA_REPARSE_POINT = 0x400,  // a junction or symbolic link: walks do not descend into it
    FA_COMPRESSED = 0x800,
    FA_OFFLINE = 0x1000,
};
constexpr uint32_t kInvalidAttributes = 0xFFFFFFFF;
uint32_t file_attributes(const WString& path);  // kInvalidAttributes when it cannot be read
// POSIX keeps only read-only (the owner's write bit); other bits that cannot be kept fail.
bool set_file_attributes(const WString& path, uint32_t attributes);

// File times: 100-ns units since 1601-01-01 UTC. Selector 0 modification, 1 creation, 2 access.
enum class FileTimeKind { Modified = 0, Created = 1, Accessed = 2 };
bool set_file_time(const WString& path, FileTimeKind kind, uint64_t time);
struct CalendarTime {
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};
CalendarTime local_now();
bool local_to_file_time(const CalendarTime& local, uint64_t& time);
bool file_time_to_local(uint64_t time, CalendarTime& local);

// One match of a search.
struct FindEntry {
    WString name;  // the name alone
    uint32_t attributes = 0;
    uint64_t size = 0;
    uint64_t times[3] = {0, 0, 0};  // by FileTimeKind
    bool is_folder() const { return (attributes & FA_DIRECTORY) != 0; }
};

// A search of one folder for names matching a pattern with * and ? (FindFirstFileW); `.` and
// `..` are delivered too, as the system does. POSIX compares names with their case.
class FileSearch {
public:
    FileSearch();
    ~FileSearch();
    FileSearch(const FileSearch&) = delete;
    FileSearch& operator=(const FileSearch&) = delete;
    // Starts a search (closing one in progress); false with last_error() when nothing matches.
    bool first(const WString& pattern, FindEntry& entry);
    bool next(FindEntry& entry);
    void close();
    bool is_open() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Finds the one entry `path` names (a find of the exact path); false when missing.
bool find_entry(const WString& path, FindEntry& entry);

bool create_directory(const WString& path);
bool remove_directory(const WString& path);  // empty folders only, or a folder link itself
bool delete_file(const WString& path);
// Copies a file, replacing an existing destination (CopyFileW with fail-if-exists false).
bool copy_file(const WString& from, const WString& to);
// Renames within one volume, never replacing (MoveFileW); kErrorNotSameDevice across volumes.
bool move_file(const WString& from, const WString& to);
// Renames within one volume, replacing an existing file in one step (MoveFileExW, rename):
// a reader sees the old file or the new one, never a part.
bool replace_file(const WString& from, const WString& to);
bool create_hard_link(const WString& link, const WString& target);

}  // namespace wisp::platform
