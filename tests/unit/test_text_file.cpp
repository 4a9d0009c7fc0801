// TextFile: encoding detection, line ends across buffer refills, writing marks, bytes and seeking.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/text_file.h"
#include "temp_folder.h"

namespace wisp {
namespace {

using testing_support::TempFolder;

// Returns the file's lines as UTF-8. With `keep` the caller's own TextFile is used, so the
// encoding and mark length found on opening can be checked afterwards. A failed open gives one
// "<cannot open>" entry, which cannot be mistaken for the empty list of an empty file.
std::vector<std::string> read_all(const WString& path, uint32_t flags, TextFile* keep = nullptr) {
    TextFile local;
    TextFile& file = keep ? *keep : local;
    std::vector<std::string> lines;
    if (!textfile_open(file, flags, path)) return {"<cannot open>"};
    WString line;
    while (textfile_read_line(file, line)) lines.push_back(to_utf8(line));
    return lines;
}

// A mark at the start of the file wins over the flags, a flag wins over guessing, and only then do
// the bytes decide. In "flag without mark" the bytes 68 69 are read as the single unit U+6968,
// which is E6 A5 A8 in UTF-8.
TEST(TextFile, EncodingDetection) {
    // As long as the first block that detection looks at. In block + "\xC3\xA9" the first
    // non-ASCII byte is at offset 65536, so it is seen only with TF_FULL_SCAN. With 65534 letters
    // before E2 82 AC the block ends after two of the three bytes, and this must not count as
    // ill-formed.
    const std::string block(65536, 'a');
    struct Case {
        const char* name;
        std::string bytes;
        uint32_t flags;
        TextEncoding encoding;
        int32_t bom;
        std::string firstLine;
    } cases[] = {
        {"utf16le mark beats utf8 flag", std::string("\xFF\xFE" "h\0i\0", 6), TF_UTF8_NO_BOM, ENC_UTF16LE, 2, "hi"},
        {"utf16be mark", std::string("\xFE\xFF\0h\0i", 6), 0, ENC_UTF16BE, 2, "hi"},
        {"utf8 mark beats utf16 flag", "\xEF\xBB\xBF" "caf\xC3\xA9", TF_UTF16LE, ENC_UTF8, 3, "caf\xC3\xA9"},
        {"7-bit text stays ansi", "plain text", 0, ENC_ANSI, 0, "plain text"},
        {"one valid sequence", "caf\xC3\xA9", 0, ENC_UTF8, 0, "caf\xC3\xA9"},
        {"invalid lead byte", "caf\xE9 \xC3\xA9", 0, ENC_ANSI, 0, "caf\xC3\xA9 \xC3\x83\xC2\xA9"},
        {"bad continuation", "\xC3\xA9\xC3(", 0, ENC_ANSI, 0, "\xC3\x83\xC2\xA9\xC3\x83("},
        {"file ends inside a sequence", "ab\xE2\x82", 0, ENC_ANSI, 0, ""},
        {"first block ends inside a sequence", std::string(65534, 'a') + "\xE2\x82\xAC", 0, ENC_UTF8, 0, ""},
        {"flag without mark", "hi", TF_UTF16LE, ENC_UTF16LE, 0, "\xE6\xA5\xA8"},
        {"one byte is not a mark", "\xFF", 0, ENC_ANSI, 0, "\xC3\xBF"},
        {"empty file", "", 0, ENC_ANSI, 0, ""},
        {"first block only", block + "\xC3\xA9", 0, ENC_ANSI, 0, ""},
        {"full scan", block + "\xC3\xA9", TF_FULL_SCAN, ENC_UTF8, 0, ""},
        {"full scan, later invalid", block + "\xC3\xA9\xFF", TF_FULL_SCAN, ENC_ANSI, 0, ""},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WString path = folder.write("f.txt", c.bytes);
        TextFile file;
        std::vector<std::string> lines = read_all(path, c.flags, &file);
        EXPECT_EQ(file.encoding, c.encoding);
        EXPECT_EQ(file.bomLength, c.bom);
        if (!c.firstLine.empty()) {
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines[0], c.firstLine);
        }
    }
}

// CR, LF and CR LF each end one line, and an end at the very end of the file adds no empty line
// after it. So "\r\r\n\n" splits into CR, CR LF and LF: three empty lines.
TEST(TextFile, LineEnds) {
    TempFolder folder;
    struct Case {
        // Rows with zero bytes pass an explicit length, because a std::string built from a plain
        // literal stops at the first zero.
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\nb\r\nc\rd", {"a", "b", "c", "d"}},
        {"a\n", {"a"}},
        {"\r\r\n\n", {"", "", ""}},
        {"", {}},
        {std::string("\xFF\xFE" "a\0\r\0b\0\r\0\n\0c\0", 14), {"a", "b", "c"}},
        {std::string("\xFE\xFF\0a\0\r\0\n\0b\0", 10), {"a", "b"}},
        {std::string("\xFF\xFE" "a\0b", 5), {"a"}},  // a lone trailing byte is dropped
        // A CR as the last byte of one buffer load and its LF as the first of the next.
        {std::string(65535, 'x') + "\r\ny", {std::string(65535, 'x'), "y"}},
        {std::string(65535, 'x') + "\rz", {std::string(65535, 'x'), "z"}},
        {std::string(100000, 'q') + "\nend", {std::string(100000, 'q'), "end"}},
    };
    for (const Case& c : cases) {
        // Cut to 20 bytes so that a failure in the long rows does not print 100,000 characters.
        SCOPED_TRACE(c.bytes.substr(0, 20));
        EXPECT_EQ(read_all(folder.write("f.txt", c.bytes), 0), c.lines);
    }
}

// The mark depends on what is already in the file, not on the flags alone. Appending to content
// that starts with FF FE continues in UTF-16LE although no encoding flag is given, and TF_RAW
// writes one byte for each of these two characters, with no mark, despite TF_UTF16LE.
TEST(TextFile, WritingMarksAndText) {
    TempFolder folder;
    struct Case {
        uint32_t flags;
        std::string before;  // existing content for append
        std::string after;
    } cases[] = {
        {TF_OVERWRITE | TF_UTF16LE, "old", std::string("\xFF\xFE" "h\0\xE9\0", 6)},
        {TF_OVERWRITE | TF_UTF16BE, "", std::string("\xFE\xFF\0h\0\xE9", 6)},
        {TF_OVERWRITE | TF_UTF8_BOM, "", "\xEF\xBB\xBFh\xC3\xA9"},
        {TF_OVERWRITE | TF_UTF8_NO_BOM, "", "h\xC3\xA9"},
        {TF_APPEND | TF_UTF8_BOM, "", "\xEF\xBB\xBFh\xC3\xA9"},
        {TF_APPEND | TF_UTF8_BOM, "x", "xh\xC3\xA9"},  // a file with content gets no mark
        {TF_APPEND, "\xEF\xBB\xBFx", "\xEF\xBB\xBFxh\xC3\xA9"},
        {TF_APPEND, std::string("\xFF\xFE" "x\0", 4), std::string("\xFF\xFE" "x\0h\0\xE9\0", 8)},
        {TF_OVERWRITE | TF_RAW | TF_UTF16LE, "", "h\xE9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        WString path = folder.write("w.txt", c.before);
        TextFile file;
        ASSERT_TRUE(textfile_open(file, c.flags, path));
        ASSERT_TRUE(textfile_write_text(file, WString(u"h\u00E9")));
        // Closed before the file is read back, so the comparison sees all that was written through
        // this handle.
        textfile_close(file);
        EXPECT_EQ(folder.read("w.txt"), c.after);
    }
}

// UTF-8 is decoded and encoded by the file itself when well formed; ill-formed data gives what
// the system's converter gives.
TEST(TextFile, Utf8ConversionsMatchTheSystem) {
    TempFolder folder;
    const std::string lines[] = {
        "plain", "caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80", "bad \xC3( lead", "over\xC0\xAFlong",
        "surrogate \xED\xA0\x80", "cut \xE4\xB8", "\xF4\x90\x80\x80 too big",
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        // The mark forces UTF-8. Without it the ill-formed lines would be detected as ANSI, as in
        // EncodingDetection, and the UTF-8 decoder would not be tested.
        WString path = folder.write("u.txt", "\xEF\xBB\xBF" + line + "\n");
        TextFile file;
        ASSERT_TRUE(textfile_open(file, 0, path));
        WString got;
        ASSERT_TRUE(textfile_read_line(file, got));
        EXPECT_TRUE(got == platform::decode_code_page(platform::kCodePageUtf8, line.data(), int32_t(line.size())));
    }
    const std::u16string texts[] = {u"h\u00E9\u4E2D\U0001F600", std::u16string(u"lone \xD800 high"),
                                    std::u16string(u"lone \xDC00 low"), std::u16string(u"end \xD83D")};
    for (const std::u16string& text : texts) {
        WString w(text.data(), int32_t(text.size()));
        WString path = folder.write("e.txt", "");
        TextFile file;
        // Without a mark the file holds nothing but the converted text, so it can be compared
        // directly with the system's bytes.
        ASSERT_TRUE(textfile_open(file, TF_OVERWRITE | TF_UTF8_NO_BOM, path));
        ASSERT_TRUE(textfile_write_text(file, w));
        textfile_close(file);
        ByteString expected = platform::encode_code_page(platform::kCodePageUtf8, w.c_str(), w.length());
        EXPECT_EQ(folder.read("e.txt"), std::string(expected.c_str(), size_t(expected.length())));
    }
}

// Offsets count from the start of the file, mark included: the mark is 0 to 2, "one\n" 3 to 6,
// "two\n" 7 to 10 and "three" 11 to 15, for 16 bytes in all.
TEST(TextFile, BytesAndSeekingShareTheBuffer) {
    TempFolder folder;
    WString path = folder.write("b.txt", "\xEF\xBB\xBF" "one\ntwo\nthree");
    TextFile file;
    ASSERT_TRUE(textfile_open(file, 0, path));
    WString line;
    ASSERT_TRUE(textfile_read_line(file, line));
    EXPECT_EQ(to_utf8(line), "one");
    char bytes[4] = {};
    EXPECT_EQ(textfile_read_bytes(file, bytes, 4), 4);
    EXPECT_EQ(std::string(bytes, 4), "two\n");
    // Current means the position after the last byte handed out, not how far the buffer was
    // filled. The line and the four bytes lead to 11, so -2 gives 9, the "o" of "two". Counted
    // from the end of a buffer holding the whole file it would be 14.
    EXPECT_EQ(textfile_seek(file, -2, platform::SeekOrigin::Current), 9);
    ASSERT_TRUE(textfile_read_line(file, line));
    EXPECT_EQ(to_utf8(line), "o");
    EXPECT_EQ(textfile_seek(file, 0, platform::SeekOrigin::End), 16);
    EXPECT_FALSE(textfile_read_line(file, line));
    EXPECT_EQ(textfile_read_bytes(file, bytes, 4), 0);
}

// A missing file and a folder both fail to open. The same TextFile stays closed through both
// attempts, and reading from it then reports no line.
TEST(TextFile, OpenFailures) {
    TempFolder folder;
    TextFile file;
    EXPECT_FALSE(textfile_open(file, 0, folder.path("missing.txt")));
    EXPECT_FALSE(textfile_open(file, 0, folder.path()));
    EXPECT_FALSE(file.is_open());
    WString line;
    EXPECT_FALSE(textfile_read_line(file, line));
}

}  // namespace
}  // namespace wisp
