// Files by handle and paths: open, read, write, seek, close; full, long and current paths.
#pragma once

#include <cstdint>

#include "base/wstring.h"

namespace wisp::platform {

using FileHandle = intptr_t;
constexpr FileHandle kInvalidFile = -1;
enum class FileAccess { Read, ReadWriteExisting, ReadWriteAlways, ReadWriteCreate };
// Opens with read, write and delete sharing. ReadWriteAlways opens or creates; ReadWriteCreate empties or creates.
FileHandle file_open(const WString& path, FileAccess access);
// Bytes read or written, -1 on failure.
int64_t file_read(FileHandle h, void* dst, int64_t n);
int64_t file_write(FileHandle h, const void* src, int64_t n);
enum class SeekOrigin { Begin = 0, Current = 1, End = 2 };
// New position, -1 on failure.
int64_t file_seek(FileHandle h, int64_t offset, SeekOrigin origin);
int64_t file_size(FileHandle h);
void file_close(FileHandle h);

bool is_directory(const WString& path);
bool file_exists(const WString& path);
WString full_path(const WString& path);  // GetFullPathNameW; the input on failure
WString long_path(const WString& path);  // long (not 8.3) form; the input on failure
WString current_directory();
bool set_current_directory(const WString& path);
WString executable_path();
constexpr char16_t kPathSeparator = u'\\';
bool is_path_separator(char16_t c);
// Where the file part of a path starts: just after its last separator, 0 when it has none.
inline int32_t file_name_start(const WString& path) {
    int32_t cut = path.length();
    while (cut > 0 && !is_path_separator(path[cut - 1])) --cut;
    return cut;
}

}  // namespace wisp::platform
