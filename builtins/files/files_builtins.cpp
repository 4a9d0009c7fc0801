// File built-ins: open and close handles, read characters and lines, write text and bytes,
// position, flush and the encoding query, by handle or (one shot) by path.
#include <algorithm>

#include "builtins/api.h"
#include "builtins/file_system/paths.h"
#include "builtins/files/handle_table.h"
#include "engine/script_runner.h"

namespace wisp {

namespace {

// Serves the script's file calls on TextFile objects, which come either from an entry in the
// runner's handle table or from a FileSource that opens a path for a single call. Reading, writing
// and the encoding query take both forms; the position and flush calls need a handle. Position,
// open flags and encoding live in the TextFile, so calls on one handle continue from each other,
// while a path is opened anew each time. The folder bit below belongs to file_handle_open, which
// acts on it and clears it before textfile_open gets the mode.
constexpr uint32_t kModeCreateFolders = 8;
// Either bit makes a file writable; the write handler refuses a file that has neither.
constexpr uint32_t kModeWrite = TF_APPEND | TF_OVERWRITE;

// The file a read or write works on: the handle's, or a temporary one opened by path.
class FileSource {
public:
    // Opens `value` as a path with `pathFlags` when it is a string, else looks up a file handle.
    FileSource(ScriptRunner& runner, const Variant& value, uint32_t pathFlags) {
        // A string is a path even when it looks like a number: "3" opens a file of that name, not
        // handle 3.
        if (value.is_string()) {
            temporary_ = std::make_unique<TextFile>();
            // After a failed open file_ stays null but temporary_ stays set, so by_path() still
            // tells the write handler which error to report.
            if (textfile_open(*temporary_, pathFlags, value.text())) file_ = temporary_.get();
        } else if (HandleEntry* entry = lookup_handle(runner, value, HandleKind::File)) {
            file_ = entry->file.get();
        }
    }
    // Null when the path did not open or the handle is not a live file. For a path, the pointer is
    // good only as long as this source lives.
    TextFile* file() const { return file_; }
    bool by_path() const { return temporary_ != nullptr; }

private:
    std::unique_ptr<TextFile> temporary_;  // closed with the source
    // Not owned: points to temporary_ or to the file of a table entry.
    TextFile* file_ = nullptr;
};

bool is_utf16(const TextFile& f) { return f.encoding == ENC_UTF16LE || f.encoding == ENC_UTF16BE; }
bool is_raw(const TextFile& f) { return (f.openFlags & TF_RAW) != 0; }

int32_t file_handle_open(ScriptRunner& runner, Args args, Variant& result) {
    const WString& path = args[0].text();
    uint32_t mode = args.size() > 1 ? uint32_t(args[1].to_int32()) : 0;
    // The folder bit has an effect only together with a write mode; a file opened for reading
    // creates no folders.
    if ((mode & kModeCreateFolders) && (mode & kModeWrite)) {
        WString folder = folder_part(path);
        // A bare file name has an empty folder part and needs no folder.
        if (!folder.empty() && !platform::is_directory(folder) && !create_folder_tree(folder)) {
            result.set_int32(-1);
            return kBuiltinDone;
        }
    }
    mode &= ~kModeCreateFolders;
    auto entry = std::make_unique<HandleEntry>();
    entry->file = std::make_unique<TextFile>();
    if (!textfile_open(*entry->file, mode, path)) {
        // The system error is read straight after the failed open, before another call can replace
        // it. The entry never reaches the table and is freed on return.
        set_call_extended(runner, int32_t(platform::last_error()));
        result.set_int32(-1);
        return kBuiltinDone;
    }
    result.set_int32(handle_add(runner, std::move(entry)));
    return kBuiltinDone;
}

int32_t file_handle_close(ScriptRunner& runner, Args args, Variant& result) {
    // handle_close takes entries of either kind, so this call ends a file search too.
    result.set_int32(handle_close(runner, args[0]) ? 1 : 0);
    return kBuiltinDone;
}

// Up to `count` units (UTF-16) or bytes from the current position, never past the end.
int32_t file_handle_read_chars(ScriptRunner& runner, Args args, Variant& result) {
    result.set_text(WString());
    FileSource source(runner, args[0], 0);
    TextFile* file = source.file();
    if (!file) {
        set_call_error(runner, 1);
        return kBuiltinDone;
    }
    int64_t left = platform::file_size(file->handle) - int64_t(file->filePos);
    if (left < 0) left = 0;
    // One unit is two bytes in a UTF-16 file that is not raw, otherwise one byte. For UTF-8 the
    // count is therefore in bytes: a character stored in two bytes counts as 2.
    uint32_t unit = !is_raw(*file) && is_utf16(*file) ? 2 : 1;
    int64_t count = args.size() > 1 ? args[1].to_int64() : left;
    // Limits the request to the whole units left and turns it into bytes. With 7 bytes left in a
    // UTF-16 file, a count of 10 becomes 3 units, or 6 bytes; a negative count becomes 0.
    count = std::clamp<int64_t>(count, 0, left / unit) * unit;
    // The cap is 2147483646: it fits the int32_t length of a ByteString and is even, so no UTF-16
    // unit is cut.
    count = std::min<int64_t>(count, int64_t(INT32_MAX) & ~int64_t(1));
    ByteString bytes = ByteString::of_length(int32_t(count));
    int64_t got = count ? textfile_read_bytes(*file, bytes.mutable_data(), count) : 0;
    // A count of 0 reads nothing and ends here as well, with the same error -1 as the end of the
    // file.
    if (got <= 0) {
        set_call_error(runner, -1);
        return kBuiltinDone;
    }
    // A short read can stop in the middle of a UTF-16 unit; the odd byte is dropped.
    got -= got % unit;
    bytes.resize(int32_t(got));
    if (is_raw(*file)) {
        result.set_binary(bytes.c_str(), uint32_t(got));
        set_call_extended(runner, int32_t(got));
        return kBuiltinDone;
    }
    WString text;
    if (unit == 2) {
        text.resize(int32_t(got / 2));
        char16_t* d = text.mutable_data();
        const auto* b = reinterpret_cast<const uint8_t*>(bytes.c_str());
        // Units are put together byte by byte, so the result does not depend on the machine's byte
        // order. The bytes 00 41 in a big-endian file give 0x0041.
        bool big = file->encoding == ENC_UTF16BE;
        for (int32_t i = 0; i < text.length(); ++i)
            d[i] = big ? char16_t((b[2 * i] << 8) | b[2 * i + 1]) : char16_t(b[2 * i] | (b[2 * i + 1] << 8));
    } else {
        textfile_decode(*file, reinterpret_cast<const uint8_t*>(bytes.c_str()), uint32_t(bytes.length()), text);
    }
    result.set_text(std::move(text));
    set_call_extended(runner, int32_t(got / unit));
    return kBuiltinDone;
}

// The next line, or line N counted from the start of the text (-1: the last line).
int32_t file_handle_read_line(ScriptRunner& runner, Args args, Variant& result) {
    result.set_text(WString());
    int32_t wanted = args.size() > 1 ? args[1].to_int32() : 0;
    // Line numbers start at 1 and only -1 has a special meaning, so 0 and other negative numbers
    // fail before a file is opened.
    if (args.size() > 1 && wanted <= 0 && wanted != -1) {
        set_call_error(runner, 1);
        return kBuiltinDone;
    }
    FileSource source(runner, args[0], 0);
    TextFile* file = source.file();
    if (!file) {
        set_call_error(runner, 1);
        return kBuiltinDone;
    }
    WString line;
    // Without a line number the read goes on from the current position, which for a path is the
    // start of the newly opened file.
    if (args.size() < 2) {
        if (textfile_read_line(*file, line)) result.set_text(std::move(line));
        else set_call_error(runner, -1);
        return kBuiltinDone;
    }
    if ((file->openFlags & TF_READ) && textfile_seek(*file, file->bomLength, platform::SeekOrigin::Begin) < 0) {
        set_call_error(runner, -1);
        return kBuiltinDone;
    }
    bool found = false;
    WString last;
    // With wanted = 3, found turns true only at n = 2. If the file ends after two lines, found
    // stays false and the call reports -1. With -1 the loop runs until a read fails, and last
    // holds the final line.
    for (int32_t n = 0; wanted == -1 || n < wanted; ++n) {
        if (!textfile_read_line(*file, line)) break;
        last = std::move(line);
        found = n + 1 == wanted || wanted == -1;
    }
    if (found) result.set_text(std::move(last));
    else set_call_error(runner, -1);
    return kBuiltinDone;
}

// Writes text in the file's encoding, or bytes as they are; the line form ends the text with
// CR LF unless it ends with a line end already.
template <bool Line>
int32_t file_handle_write(ScriptRunner& runner, Args args, Variant& result) {
    // A path is opened for appending, so a one-shot write adds to the end. A handle keeps the mode
    // it was opened with.
    FileSource target(runner, args[0], TF_APPEND);
    TextFile* file = target.file();
    if (!file || !(file->openFlags & kModeWrite)) {
        // Three causes, three codes: a file open without a write mode, a path that did not open,
        // and a value that is not a file handle.
        uint32_t error = file               ? uint32_t(platform::kErrorAccessDenied)
                         : target.by_path() ? platform::last_error()
                                            : uint32_t(platform::kErrorInvalidHandle);
        set_call_extended(runner, int32_t(error));
        result.set_int32(0);
        return kBuiltinDone;
    }
    const Variant& data = args[1];
    bool ok;
    // Bytes go out unchanged even in the line form, which adds a line end to text only.
    if (const BinaryBlock* bytes = data.binary()) {
        ok = textfile_write_bytes(*file, bytes->bytes(), bytes->size());
    } else {
        const WString& text = data.text();
        char16_t last = text.back();
        // "a" is written as "a" plus CR LF, "a\n" stays as it is, and an empty text writes just
        // the line end.
        if (Line && (text.empty() || (last != u'\r' && last != u'\n'))) ok = textfile_write_text(*file, text + WString(u"\r\n"));
        else ok = textfile_write_text(*file, text);
    }
    // Only a failure touches result; on success it keeps what the caller put there.
    if (!ok) {
        set_call_extended(runner, int32_t(platform::last_error()));
        result.set_int32(0);
    }
    return kBuiltinDone;
}

int32_t file_handle_position_read(ScriptRunner& runner, Args args, Variant& result) {
    HandleEntry* entry = lookup_handle(runner, args[0], HandleKind::File);
    if (!entry) {
        set_call_error(runner, 1);
        result.set_int32(0);
        return kBuiltinDone;
    }
    result.set_int64(int64_t(entry->file->filePos));
    return kBuiltinDone;
}

int32_t file_handle_position_assign(ScriptRunner& runner, Args args, Variant& result) {
    HandleEntry* entry = lookup_handle(runner, args[0], HandleKind::File);
    int32_t origin = args[2].to_int32();
    // The order of the tests matters: the entry is checked before it is used, and the origin must
    // be 0 to 2 before it is cast to SeekOrigin.
    bool ok = entry && origin >= 0 && origin <= 2 &&
              textfile_seek(*entry->file, args[1].to_int64(), platform::SeekOrigin(origin)) >= 0;
    result.set_bool(ok);
    return kBuiltinDone;
}

int32_t file_handle_flush(ScriptRunner& runner, Args args, Variant& result) {
    HandleEntry* entry = lookup_handle(runner, args[0], HandleKind::File);
    result.set_bool(entry && platform::file_flush(entry->file->handle));
    return kBuiltinDone;
}

// 0 ANSI, 32 UTF-16 LE, 64 UTF-16 BE, 128 UTF-8 with a byte-order mark, 256 without.
int32_t encoding_code(const TextFile& file) {
    switch (file.encoding) {
        case ENC_ANSI: return 0;
        case ENC_UTF16LE: return TF_UTF16LE;
        case ENC_UTF16BE: return TF_UTF16BE;
        // The UTF-8 byte-order mark is three bytes long, so the stored length tells the two forms
        // apart.
        case ENC_UTF8: return file.bomLength == 3 ? TF_UTF8_BOM : TF_UTF8_NO_BOM;
    }
    return 0;
}

int32_t file_encoding_query(ScriptRunner& runner, Args args, Variant& result) {
    bool firstBlockOnly = args.size() > 1 && args[1].to_int32() == 2;
    // The scan flag applies only when a path is opened here; a handle reports the encoding already
    // held in its TextFile.
    FileSource source(runner, args[0], firstBlockOnly ? 0u : uint32_t(TF_FULL_SCAN));
    result.set_int32(source.file() ? encoding_code(*source.file()) : -1);
    return kBuiltinDone;
}

}  // namespace

void install_files_builtins() {
    // The write template fills two roles, so the text and line forms share their checks and error
    // codes.
    static constexpr BuiltinBinding kBindings[] = {
        {BuiltinRole::file_handle_open, file_handle_open},
        {BuiltinRole::file_handle_close, file_handle_close},
        {BuiltinRole::file_handle_read_chars, file_handle_read_chars},
        {BuiltinRole::file_handle_read_line, file_handle_read_line},
        {BuiltinRole::file_handle_write_text, file_handle_write<false>},
        {BuiltinRole::file_handle_write_line, file_handle_write<true>},
        {BuiltinRole::file_handle_position_read, file_handle_position_read},
        {BuiltinRole::file_handle_position_assign, file_handle_position_assign},
        {BuiltinRole::file_handle_flush, file_handle_flush},
        {BuiltinRole::file_encoding_query, file_encoding_query},
    };
    install_builtins(BuiltinGroup::files, kBindings);
}

}  // namespace wisp
