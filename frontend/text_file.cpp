// TextFile: opening with encoding detection, buffered line reading, raw bytes, seeking and writing.
#include "frontend/text_file.h"

#include <cstring>

namespace wisp {

using platform::SeekOrigin;

TextFile::~TextFile() { textfile_close(*this); }

// pending_ survives between calls, so a character split across two pieces still counts as one: E2
// 82 at the end of a piece leaves pending_ at 1, and AC at the start of the next completes it. An
// invalid byte fails at once; otherwise finish gives the verdict.
Utf8Test::Result Utf8Test::feed(const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        uint8_t b = bytes[i];
        if (pending_ > 0) {
            if (b < 0x80 || b > 0xBF) return Failed;
            if (--pending_ == 0) sawMultiByte_ = true;
            continue;
        }
        if (b < 0x80) continue;
        // C0 and C1 could only begin overlong forms, and F5 upward would pass U+10FFFF, so neither
        // range is accepted as a lead byte.
        if (b >= 0xC2 && b <= 0xDF) pending_ = 1;
        else if (b >= 0xE0 && b <= 0xEF) pending_ = 2;
        else if (b >= 0xF0 && b <= 0xF4) pending_ = 3;
        else return Failed;
    }
    return Undecided;
}

namespace {

bool is_utf16(TextEncoding e) { return e == ENC_UTF16LE || e == ENC_UTF16BE; }

// Drops buffered bytes and puts the handle back at the logical position.
bool discard_buffer(TextFile& file) {
    // With nothing unread the handle already stands at filePos and needs no seek. Otherwise it is
    // ahead: with 100 bytes read and 30 delivered it stands at 100 and must go back to 30.
    if (file.bufferPos == file.bufferFill) {
        file.bufferPos = file.bufferFill = 0;
        return true;
    }
    file.bufferPos = file.bufferFill = 0;
    return platform::file_seek(file.handle, int64_t(file.filePos), SeekOrigin::Begin) >= 0;
}

// Makes at least `need` unread bytes available unless the file ends first; the count available.
uint32_t fill_buffer(TextFile& file, uint32_t need) {
    uint32_t left = file.bufferFill - file.bufferPos;
    if (left >= need) return left;
    // The unread tail moves to the front so that new bytes follow it without a gap, which keeps a
    // UTF-16 unit whole across two reads. Pointers taken into the buffer before this call no
    // longer match its content.
    if (left) std::memmove(file.buffer.get(), file.buffer.get() + file.bufferPos, left);
    file.bufferPos = 0;
    file.bufferFill = left;
    while (file.bufferFill < need) {
        int64_t got = platform::file_read(file.handle, file.buffer.get() + file.bufferFill,
                                          kTextFileBufferSize - file.bufferFill);
        if (got < 0) file.readFailed = true;
        if (got <= 0) break;
        file.bufferFill += uint32_t(got);
    }
    return file.bufferFill;
}

// The byte-order mark of a preset or detected encoding when a new file is started.
size_t mark_for(TextEncoding encoding, uint32_t flags, uint8_t* out) {
    switch (encoding) {
        case ENC_UTF16LE: out[0] = 0xFF; out[1] = 0xFE; return 2;
        case ENC_UTF16BE: out[0] = 0xFE; out[1] = 0xFF; return 2;
        case ENC_UTF8:
            if (!(flags & TF_UTF8_BOM)) return 0;
            out[0] = 0xEF; out[1] = 0xBB; out[2] = 0xBF;
            return 3;
        case ENC_ANSI: break;
    }
    return 0;
}

// With several encoding flags set, the first matching test wins: TF_UTF8_BOM together with
// TF_UTF16LE gives UTF-8. ENC_ANSI also means that nothing was preset, which lets detect_encoding
// test the content.
TextEncoding preset_encoding(uint32_t flags) {
    if (flags & (TF_UTF8_BOM | TF_UTF8_NO_BOM)) return ENC_UTF8;
    if (flags & TF_UTF16LE) return ENC_UTF16LE;
    if (flags & TF_UTF16BE) return ENC_UTF16BE;
    return ENC_ANSI;
}

// Reads the start of the file (and with TF_FULL_SCAN the rest) to find the encoding, then returns
// the handle to where it was. Uses the read buffer as scratch space.
bool detect_encoding(TextFile& file) {
    // In append mode the handle already stands at the end of the file, so the position is saved
    // here and restored last; otherwise writing would begin wherever the scan stopped.
    int64_t saved = platform::file_seek(file.handle, 0, SeekOrigin::Current);
    if (saved < 0 || platform::file_seek(file.handle, 0, SeekOrigin::Begin) < 0) return false;
    uint8_t* b = file.buffer.get();
    int64_t got = platform::file_read(file.handle, b, kTextFileBufferSize);
    if (got < 0) got = 0;
    // A byte-order mark in the file overrides the preset. The preset only switches off the UTF-8
    // content test, so a file opened with TF_UTF16LE and holding no mark stays UTF-16LE.
    bool preset = file.encoding != ENC_ANSI;
    if (got >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        file.encoding = ENC_UTF16LE;
        file.bomLength = 2;
    } else if (got >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        file.encoding = ENC_UTF16BE;
        file.bomLength = 2;
    } else if (got >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        file.encoding = ENC_UTF8;
        file.bomLength = 3;
    } else if (!preset && got > 0) {
        Utf8Test test;
        Utf8Test::Result result = test.feed(b, size_t(got));
        // A full buffer does not show whether the file goes on, so a file of exactly 65536 bytes
        // counts as partial here.
        bool wholeFile = got < kTextFileBufferSize;
        if (result == Utf8Test::Undecided && (file.openFlags & TF_FULL_SCAN) && !wholeFile) {
            while (result == Utf8Test::Undecided) {
                got = platform::file_read(file.handle, b, kTextFileBufferSize);
                if (got <= 0) break;
                result = test.feed(b, size_t(got));
            }
            wholeFile = true;
        }
        if (result == Utf8Test::Undecided) result = test.finish(wholeFile);
        if (result == Utf8Test::Passed) file.encoding = ENC_UTF8;
    }
    return platform::file_seek(file.handle, saved, SeekOrigin::Begin) >= 0;
}

// Next code unit of the file's encoding; false at end of file.
bool next_unit(TextFile& file, uint32_t unitSize, char16_t& unit) {
    if (fill_buffer(file, unitSize) < unitSize) return false;
    const uint8_t* p = file.buffer.get() + file.bufferPos;
    if (unitSize == 1) unit = p[0];
    else if (file.encoding == ENC_UTF16BE) unit = char16_t((p[0] << 8) | p[1]);
    else unit = char16_t(p[0] | (p[1] << 8));
    file.bufferPos += unitSize;
    file.filePos += unitSize;
    return true;
}

// Appends the buffered units before the next CR or LF to `bytes` (8-bit) or `units` (UTF-16).
void take_run(TextFile& file, uint32_t unitSize, ByteString& bytes, WString& units) {
    const uint8_t* p = file.buffer.get() + file.bufferPos;
    // The division rounds down: of 3 unread UTF-16 bytes one unit is usable, and the odd byte
    // waits until fill_buffer brings its other half.
    uint32_t avail = (file.bufferFill - file.bufferPos) / unitSize;
    uint32_t n = 0;
    if (unitSize == 1) {
        while (n < avail && p[n] != '\n' && p[n] != '\r') ++n;
        // 8-bit text is collected undecoded, because a multi-byte character may be split at the
        // buffer's end; textfile_read_line decodes it once the line is complete.
        bytes.append(reinterpret_cast<const char*>(p), int32_t(n));
    } else {
        bool big = file.encoding == ENC_UTF16BE;
        for (; n < avail; ++n) {
            const uint8_t* q = p + n * 2;
            char16_t u = big ? char16_t((q[0] << 8) | q[1]) : char16_t(q[0] | (q[1] << 8));
            if (u == u'\n' || u == u'\r') break;
            units.push_back(u);
        }
    }
    file.bufferPos += n * unitSize;
    file.filePos += n * unitSize;
}

}  // namespace

bool textfile_open(TextFile& file, uint32_t flags, const WString& path) {
    textfile_close(file);
    if (!(flags & (TF_APPEND | TF_OVERWRITE))) flags |= TF_READ;
    platform::FileAccess access = platform::FileAccess::Read;
    if (flags & TF_APPEND) access = platform::FileAccess::ReadWriteAlways;
    else if (flags & TF_OVERWRITE) access = platform::FileAccess::ReadWriteCreate;
    file.handle = platform::file_open(path, access);
    if (!file.is_open()) return false;
    file.path = path;
    file.openFlags = flags;
    // Raw files count as ANSI and skip detection and marks, so reading starts at offset 0 even if
    // a byte-order mark is there.
    file.encoding = (flags & TF_RAW) ? ENC_ANSI : preset_encoding(flags);
    file.bomLength = 0;
    file.bufferFill = file.bufferPos = 0;

    bool appending = (flags & TF_APPEND) != 0;
    bool reading = !appending && !(flags & TF_OVERWRITE);
    int64_t start = appending ? platform::file_seek(file.handle, 0, SeekOrigin::End) : 0;
    if (start < 0 || ((reading || appending) && !(flags & TF_RAW) && !detect_encoding(file))) {
        textfile_close(file);
        return false;
    }
    // This must come before the mark is written, since textfile_write_bytes advances filePos: a
    // UTF-8 mark in a new file leaves it at 3.
    file.filePos = uint64_t(start);
    // Appending to an empty file counts as starting a new one and writes a mark; after existing
    // content a mark would end up in the middle of the text.
    if (!(flags & TF_RAW) && (((flags & TF_OVERWRITE) && !appending) || (appending && start == 0))) {
        uint8_t mark[3];
        size_t n = mark_for(file.encoding, flags, mark);
        if (n && !textfile_write_bytes(file, mark, int64_t(n))) {
            textfile_close(file);
            return false;
        }
        file.bomLength = int32_t(n);
    }
    if (reading && file.bomLength && textfile_seek(file, file.bomLength, SeekOrigin::Begin) < 0) {
        textfile_close(file);
        return false;
    }
    return true;
}

namespace {

// True when the eight bytes at p are ASCII.
bool ascii_bytes(const uint8_t* p) {
    // Copying into w avoids an unaligned access through a cast pointer. The caller must make sure
    // that eight bytes are left.
    uint64_t w;
    std::memcpy(&w, p, 8);
    return (w & 0x8080808080808080ull) == 0;
}

// True when the four units at s are ASCII.
bool ascii_units(const char16_t* s) {
    uint64_t w;
    std::memcpy(&w, s, 8);
    return (w & 0xFF80FF80FF80FF80ull) == 0;
}

// Decodes well-formed UTF-8 (every decoder agrees there); false at the first ill-formed
// sequence, which is left to the system's converter.
bool decode_valid_utf8(const uint8_t* p, uint32_t n, WString& out) {
    // n units are enough, since no sequence yields more units than it has bytes: four bytes give
    // two units. On a false return `out` holds partial text, which the caller has to replace.
    out = WString::of_length(int32_t(n));
    char16_t* d = out.mutable_data();
    char16_t* start = d;
    const uint8_t* end = p + n;
    while (p < end) {
        for (; end - p >= 8 && ascii_bytes(p); p += 8, d += 8)
            for (int k = 0; k < 8; ++k) d[k] = char16_t(p[k]);
        if (p == end) break;
        uint32_t c = *p;
        if (c < 0x80) {
            *d++ = char16_t(c);
            ++p;
            continue;
        }
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
        // The last test catches a sequence cut off by the end before p[k] is read: with only E2 82
        // left, extra and end - p are both 2.
        if (c < 0xC2 || c > 0xF4 || end - p <= extra) return false;
        // The shifted mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three
        // continuation bytes. E2 82 AC builds up as 0x2, 0x82, 0x20AC.
        uint32_t cp = c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            if ((p[k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF can have a valid byte pattern and
        // show only in the decoded value. Two-byte forms need no test, because leads below C2 were
        // refused above.
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            *d++ = char16_t(0xD800 + (cp >> 10));
            *d++ = char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            *d++ = char16_t(cp);
        }
        p += extra + 1;
    }
    out.resize(int32_t(d - start));
    return true;
}

// Encodes UTF-16 without lone surrogates (every encoder agrees there); false at the first
// lone surrogate, which is left to the system's converter.
bool encode_valid_utf8(const char16_t* s, int32_t n, ByteString& out) {
    // A unit takes at most three bytes, and a surrogate pair four for its two units, so n * 3 is
    // enough room. The limit keeps that product within int32_t.
    if (n > (INT32_MAX - 16) / 3) return false;
    out = ByteString::of_length(n * 3);
    auto* d = reinterpret_cast<uint8_t*>(out.mutable_data());
    uint8_t* start = d;
    for (int32_t i = 0; i < n; ++i) {
        for (; n - i >= 4 && ascii_units(s + i); i += 4, d += 4)
            for (int k = 0; k < 4; ++k) d[k] = uint8_t(s[i + k]);
        if (i == n) break;
        uint32_t c = s[i];
        if (c < 0x80) {
            *d++ = uint8_t(c);
        } else if (c < 0x800) {
            *d++ = uint8_t(0xC0 | (c >> 6));
            *d++ = uint8_t(0x80 | (c & 0x3F));
        } else if (c < 0xD800 || c > 0xDFFF) {
            *d++ = uint8_t(0xE0 | (c >> 12));
            *d++ = uint8_t(0x80 | ((c >> 6) & 0x3F));
            *d++ = uint8_t(0x80 | (c & 0x3F));
        } else {
            // The bound is tested before s[i + 1] is read, so a high surrogate that ends the text
            // is refused as a lone one.
            if (c > 0xDBFF || i + 1 >= n || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return false;
            uint32_t cp = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
            *d++ = uint8_t(0xF0 | (cp >> 18));
            *d++ = uint8_t(0x80 | ((cp >> 12) & 0x3F));
            *d++ = uint8_t(0x80 | ((cp >> 6) & 0x3F));
            *d++ = uint8_t(0x80 | (cp & 0x3F));
        }
    }
    out.resize(int32_t(d - start));
    return true;
}

}  // namespace

// 8-bit text in the file's code page; well-formed UTF-8 and 7-bit ANSI text are decoded here.
void textfile_decode(const TextFile& file, const uint8_t* p, uint32_t n, WString& out) {
    if (file.encoding == ENC_UTF8 && decode_valid_utf8(p, n, out)) return;
    // Combining the bytes shows in one test whether any is above 0x7F. UTF-8 that failed above has
    // such a byte, so it goes on to the converter, which replaces the partial `out`.
    uint8_t high = 0;
    for (uint32_t i = 0; i < n; ++i) high |= p[i];
    if (high < 0x80) {
        out.resize(int32_t(n));
        char16_t* d = out.mutable_data();
        for (uint32_t i = 0; i < n; ++i) d[i] = p[i];
        return;
    }
    uint32_t codePage = file.encoding == ENC_UTF8 ? platform::kCodePageUtf8 : platform::kCodePageAnsi;
    out = platform::decode_code_page(codePage, reinterpret_cast<const char*>(p), int32_t(n));
}

namespace {

// The common case of 8-bit text: the whole line and the unit after a CR are in the buffer.
bool read_buffered_line(TextFile& file, WString& out) {
    const uint8_t* start = file.buffer.get() + file.bufferPos;
    const uint8_t* end = file.buffer.get() + file.bufferFill;
    const uint8_t* p = start;
    while (p < end && *p != '\n' && *p != '\r') ++p;
    // A CR in the last buffered byte cannot be settled here, since an LF may follow in the file.
    // Nothing has been consumed yet, so the slower path in textfile_read_line starts at the same
    // byte. An empty buffer also takes that path.
    if (p == end || (*p == '\r' && p + 1 == end)) return false;
    textfile_decode(file, start, uint32_t(p - start), out);
    uint32_t used = uint32_t(p - start) + ((*p == '\r' && p[1] == '\n') ? 2 : 1);
    file.bufferPos += used;
    file.filePos += used;
    return true;
}

}  // namespace

bool textfile_read_line(TextFile& file, WString& out) {
    out.clear();
    if (!file.is_open()) return false;
    uint32_t unitSize = is_utf16(file.encoding) ? 2 : 1;
    if (unitSize == 1 && read_buffered_line(file, out)) return true;
    ByteString bytes;
    // Tells an empty line from the end of the file: a file holding just one LF gives an empty line
    // with true, then false.
    bool any = false;
    char16_t unit = 0;
    for (;;) {
        if (file.filePos >= file.readLimit || fill_buffer(file, unitSize) < unitSize) break;
        any = true;
        take_run(file, unitSize, bytes, out);
        if (file.bufferFill - file.bufferPos < unitSize) continue;  // run reached the buffer's end
        next_unit(file, unitSize, unit);
        if (unit == u'\r') {
            char16_t after;
            if (next_unit(file, unitSize, after) && after != u'\n') {
                // Stepping back stays inside the buffer, because next_unit has just moved
                // bufferPos forward by the same amount.
                file.filePos -= unitSize;  // a lone CR: the peeked unit starts the next line
                file.bufferPos -= unitSize;
            }
        }
        break;
    }
    // A lone trailing byte of a UTF-16 file is dropped.
    if (unitSize == 2 && file.bufferFill - file.bufferPos == 1 && fill_buffer(file, 2) == 1) {
        file.bufferPos = file.bufferFill;
        file.filePos += 1;
    }
    if (unitSize == 1 && !bytes.empty())
        textfile_decode(file, reinterpret_cast<const uint8_t*>(bytes.c_str()), uint32_t(bytes.length()), out);
    return any;
}

int64_t textfile_read_bytes(TextFile& file, void* dst, int64_t n) {
    if (!file.is_open() || n < 0) return -1;
    int64_t done = 0;
    auto* out = static_cast<uint8_t*>(dst);
    // Bytes buffered by earlier line reads are delivered first. The rest goes straight into dst,
    // in the right order because the handle stands just behind the buffered bytes.
    uint32_t left = file.bufferFill - file.bufferPos;
    if (left) {
        uint32_t take = n < left ? uint32_t(n) : left;
        std::memcpy(out, file.buffer.get() + file.bufferPos, take);
        file.bufferPos += take;
        file.filePos += take;
        done = take;
    }
    if (done < n) {
        int64_t got = platform::file_read(file.handle, out + done, n - done);
        // An error after some bytes were copied returns their count; -1 means that this call
        // delivered nothing.
        if (got < 0) return done ? done : -1;
        done += got;
        file.filePos += uint64_t(got);
    }
    return done;
}

int64_t textfile_seek(TextFile& file, int64_t offset, SeekOrigin origin) {
    if (!file.is_open()) return -1;
    if (origin == SeekOrigin::Current) {
        // The handle may be ahead of filePos by the unread bytes, so a relative move is computed
        // from filePos and made absolute.
        offset += int64_t(file.filePos);
        origin = SeekOrigin::Begin;
    }
    file.bufferPos = file.bufferFill = 0;
    int64_t pos = platform::file_seek(file.handle, offset, origin);
    if (pos >= 0) file.filePos = uint64_t(pos);
    else platform::file_seek(file.handle, int64_t(file.filePos), SeekOrigin::Begin);
    return pos;
}

bool textfile_write_bytes(TextFile& file, const void* src, int64_t n) {
    // Dropping the buffer puts the handle back at filePos; without it a write after a line read
    // would land behind the unread bytes.
    if (!file.is_open() || !discard_buffer(file)) return false;
    int64_t done = platform::file_write(file.handle, src, n);
    if (done > 0) file.filePos += uint64_t(done);
    return done == n;
}

bool textfile_write_text(TextFile& file, const WString& text) {
    if (is_utf16(file.encoding)) {
        ByteString bytes;
        bytes.resize(text.length() * 2);
        char* d = bytes.mutable_data();
        bool big = file.encoding == ENC_UTF16BE;
        for (int32_t i = 0; i < text.length(); ++i) {
            char16_t u = text[i];
            d[2 * i + (big ? 1 : 0)] = char(u & 0xFF);
            d[2 * i + (big ? 0 : 1)] = char(u >> 8);
        }
        return textfile_write_bytes(file, bytes.c_str(), bytes.length());
    }
    ByteString bytes;
    if (file.encoding != ENC_UTF8 || !encode_valid_utf8(text.c_str(), text.length(), bytes)) {
        uint32_t codePage = file.encoding == ENC_UTF8 ? platform::kCodePageUtf8 : platform::kCodePageAnsi;
        bytes = platform::encode_code_page(codePage, text.c_str(), text.length());
    }
    return textfile_write_bytes(file, bytes.c_str(), bytes.length());
}

void textfile_close(TextFile& file) {
    if (file.is_open()) platform::file_close(file.handle);
    // The invalid handle makes a second close harmless, which textfile_open and the destructor
    // rely on. The path, flags and encoding keep their values until the next open.
    file.handle = platform::kInvalidFile;
    file.bufferFill = file.bufferPos = 0;
    file.filePos = 0;
}

}  // namespace wisp
