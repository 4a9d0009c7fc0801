// TextFile: buffered reading and writing of text files with byte-order-mark and UTF-8 detection.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/platform.h"
#include "base/wstring.h"

namespace wisp {

// Open modes and encodings; the same bits are the script-visible mode of the file-open built-in.
enum TextFileFlags : uint32_t {
    TF_APPEND = 0x0001,
    TF_OVERWRITE = 0x0002,
    TF_RAW = 0x0010,
    TF_UTF16LE = 0x0020,
    TF_UTF16BE = 0x0040,
    TF_UTF8_BOM = 0x0080,
    TF_UTF8_NO_BOM = 0x0100,
    TF_READ = 0x2000,
    TF_FULL_SCAN = 0x4000,
};

enum TextEncoding : int32_t {
    ENC_ANSI = 0,
    ENC_UTF16LE = 1,
    ENC_UTF16BE = 2,
    ENC_UTF8 = 4,
};

constexpr uint32_t kTextFileBufferSize = 65536;

// One open file. Reads go through `buffer`; `filePos` is the file offset of the next byte a
// read delivers, so the handle's own position runs ahead of it by the unread buffer bytes.
struct TextFile {
    platform::FileHandle handle = platform::kInvalidFile;
    std::unique_ptr<uint8_t[]> buffer{new uint8_t[kTextFileBufferSize]};
    uint32_t bufferFill = 0;
    uint32_t bufferPos = 0;
    uint64_t filePos = 0;
    WString path;
    uint32_t openFlags = 0;
    TextEncoding encoding = ENC_ANSI;
    int32_t bomLength = 0;
    bool readFailed = false;             // a read failed (not the end of the file)
    uint64_t readLimit = UINT64_MAX;     // a line read stops at this file offset

    TextFile() = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    ~TextFile();
    bool is_open() const { return handle != platform::kInvalidFile; }
};

// Opens `path` (closing what `file` held) and detects the encoding; in read mode the position is
// placed after the byte-order mark. False when the file cannot be opened.
bool textfile_open(TextFile& file, uint32_t flags, const WString& path);
// Next line without its end (LF, CR LF or a lone CR); false at end of file when nothing was read.
// A line is also ended at `readLimit`; a failed read ends it too and sets `readFailed`.
bool textfile_read_line(TextFile& file, WString& out);
// Raw bytes; the count read (0 at end of file, -1 on failure).
int64_t textfile_read_bytes(TextFile& file, void* dst, int64_t n);
// New position, or -1 on failure.
int64_t textfile_seek(TextFile& file, int64_t offset, platform::SeekOrigin origin);
// 8-bit text of the file's encoding (UTF-8 or the ANSI code page) as UTF-16.
void textfile_decode(const TextFile& file, const uint8_t* bytes, uint32_t n, WString& out);
// Writes `text` in the file's encoding (ANSI for raw files); false on failure.
bool textfile_write_text(TextFile& file, const WString& text);
bool textfile_write_bytes(TextFile& file, const void* src, int64_t n);
void textfile_close(TextFile& file);

// The UTF-8 test: at least one valid multi-byte sequence and no invalid one; a sequence cut off
// by the end of the data read passes at once, unless the data is the whole file (then the file
// ends inside a character, as an ANSI file ending in a letter above 0x7F does). Fed in pieces
// for the full-file scan.
class Utf8Test {
public:
    enum Result { Undecided, Passed, Failed };
    Result feed(const uint8_t* bytes, size_t n);
    Result finish(bool wholeFile) const {
        if (pending_ > 0) return wholeFile ? Failed : Passed;
        return sawMultiByte_ ? Passed : Failed;
    }

private:
    int pending_ = 0;  // continuation bytes still expected
    bool sawMultiByte_ = false;
};

}  // namespace wisp
