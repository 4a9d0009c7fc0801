// The seam between the portable core and the operating system; win32/ and posix/ implement it.
#pragma once

#include <cstdint>

#include "base/wstring.h"

namespace wisp::platform {

// ---- text ----
// In-place case mapping with the system's rules (CharUpperBuffW / CharLowerBuffW).
void upper_case(char16_t* s, int32_t n);
void lower_case(char16_t* s, int32_t n);
inline WString upper_cased(WString s) { upper_case(s.mutable_data(), s.length()); return s; }
inline WString lower_cased(WString s) { lower_case(s.mutable_data(), s.length()); return s; }

constexpr uint32_t kLocaleUserDefault = 0x0400;
constexpr uint32_t kLocaleEnglishUS = 1033;
// CompareStringW: 1 less, 2 equal, 3 greater, 0 on failure.
int compare_text(uint32_t locale, bool ignore_case, const char16_t* a, int32_t na, const char16_t* b, int32_t nb);

constexpr uint32_t kCodePageAnsi = 0;
constexpr uint32_t kCodePageUtf8 = 65001;
WString decode_code_page(uint32_t code_page, const char* bytes, int32_t n);
ByteString encode_code_page(uint32_t code_page, const char16_t* s, int32_t n);

// ---- files ----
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

// ---- environment ----
bool get_environment(const WString& name, WString& value);

// ---- console and messages ----
// Raw bytes to standard output or standard error, untranslated; bytes written or -1.
int64_t write_std_bytes(bool toError, const void* bytes, int64_t n);
void write_stdout(const WString& text);
void write_stderr(const WString& text);
void debug_output(const WString& text);
constexpr uint32_t kErrorBoxFlags = 0x11010;  // MB_ICONERROR | MB_SYSTEMMODAL | MB_SETFOREGROUND
// Shows a message box (owner may be 0); returns the button pressed.
int message_box(uintptr_t owner, const WString& caption, const WString& text, uint32_t flags);

// ---- clock ----
uint32_t tick_count();                 // milliseconds, wraps
// The high-resolution counter and its ticks per second; false when the query fails.
bool query_performance_counter(int64_t& count);
bool query_performance_frequency(int64_t& ticksPerSecond);
void sleep_ms(uint32_t ms);

// ---- the machine stack ----
// The lowest address of the calling thread's stack (the whole reserved size, not only what is
// committed so far; guard pages included); the stack grows down towards it. 0 when unknown.
uintptr_t stack_low_end();

}  // namespace wisp::platform
