// The loader: physical-line rules, continuation, line storage and the load errors of one file.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "frontend/source_loader.h"
#include "frontend_fixture.h"
#include "platform/platform.h"

namespace wisp {
namespace {

using testing_support::load_text;
using testing_support::TempFolder;
using Lines = std::vector<std::pair<std::string, int>>;

// Gives the loader small scripts as raw bytes and compares the logical lines it stores, each
// paired with the number of the physical line it began on. The first test covers comments, blanks,
// quotes, continuation, line ends and encoding; the later ones cover overlong lines, open quotes
// and a main file that can't be opened. The last one checks what loading leaves in the image and
// that the process's current directory is unchanged.
TEST(SourceLoader, LineRules) {
    struct Case {
        const char* name;
        // A std::string and not a C string, because the UTF-16 row contains zero bytes. Its length
        // is given as 8: two bytes of byte order mark and three units of two bytes.
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"empty and comment lines take no logical line", "a = 1\n\n; note\nb = 2", {{"a = 1", 1}, {"b = 2", 4}}},
        {"the last empty line stays", "a = 1\n\n", {{"a = 1", 1}, {"", 2}}},
        {"blanks stripped", " \t x = 2 \t \r\n", {{"x = 2", 1}}},
        {"semicolon inside quotes", "x = \"a;b\" ; c", {{"x = \"a;b\"", 1}}},
        {"semicolon inside single quotes", "x = 'a;b'", {{"x = 'a;b'", 1}}},
        {"lone quote in a comment", "x = 1 ; it's \"", {{"x = 1", 1}}},
        {"doubled quotes", "x = \"say \"\"hi\"\"\"", {{"x = \"say \"\"hi\"\"\"", 1}}},
        {"other quote inside a string", "x = \"it's\" & '\"'", {{"x = \"it's\" & '\"'", 1}}},
        {"continuation keeps the blank", "a = 1 + _\n   2\nb", {{"a = 1 + 2", 1}, {"b", 3}}},
        {"continuation over several lines", "f(1, _\n2, _\n3)", {{"f(1, 2, 3)", 1}}},
        {"no blank before the mark", "a = b_\nc", {{"a = b_", 1}, {"c", 2}}},
        {"too short to continue", " _\nc", {{"_", 1}, {"c", 2}}},
        {"tab before the mark", "a\t_\nc", {{"a\tc", 1}}},
        {"continued line is not a directive", "x = _\n#include \"nothing\"", {{"x = #include \"nothing\"", 1}}},
        {"lone CR ends a line", "a\rb\r\nc", {{"a", 1}, {"b", 2}, {"c", 3}}},
        {"comment on a plain # line ignores quotes", "#unknown \"x ; y\nz", {{"z", 2}}},
        {"include-once is not quote-checked", "#include-once it's\nz", {{"z", 2}}},
        {"utf-16 script", std::string("\xFF\xFE" "a\0\n\0b\0", 8), {{"a", 1}, {"b", 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto outcome = load_text(c.bytes);
        EXPECT_TRUE(outcome.ok) << outcome.error.text;
        EXPECT_EQ(outcome.lines, c.lines);
    }
}

TEST(SourceLoader, LongLinesAreCut) {
    // What lies past 4094 characters is dropped, not stored as a further line: there are still
    // three lines and z keeps number 3.
    auto outcome = load_text(std::string(5000, 'x') + "\n" + std::string(100000, 'y') + "\nz");
    ASSERT_TRUE(outcome.ok);
    ASSERT_EQ(outcome.lines.size(), 3u);
    EXPECT_EQ(outcome.lines[0].first, std::string(4094, 'x'));
    EXPECT_EQ(outcome.lines[1].first, std::string(4094, 'y'));
    EXPECT_EQ(outcome.lines[2], std::make_pair(std::string("z"), 3));
}

// The error names the physical line with the open quote, not the start of the logical line: "a = 1
// _\nb = \"x" gives 2. A semicolon after an open quote starts no comment, so it can't hide the
// imbalance.
TEST(SourceLoader, UnbalancedQuotesStopTheLoad) {
    struct Case {
        std::string bytes;
        int line;
    } cases[] = {
        {"a = 1\nb = \"open\nc = 2", 2},
        {"x = 'open ; \"", 1},
        {"a = 1 _\nb = \"x", 2},
        {"#include \"a.wsp", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        auto outcome = load_text(c.bytes);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.error.code, 6003);
        EXPECT_EQ(outcome.error.line, c.line);
        // Searches on from just after the first "error" in the message; npos means that the word
        // does not occur a second time.
        EXPECT_EQ(outcome.error.text.find("error", outcome.error.text.find("error") + 1), std::string::npos)
            << "reported once";
    }
}

TEST(SourceLoader, MainFileThatCannotBeOpened) {
    TempFolder folder;
    for (const char* name : {"missing.wsp", ""}) {
        SCOPED_TRACE(name);
        ScriptImage image;
        auto outcome = testing_support::load_from(folder, name, image);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.error.code, 6002);
        EXPECT_EQ(outcome.error.line, 0);
        // An empty name would be found in any message, so that case looks for "wisp-test-"
        // instead.
        std::string expected = std::string(name).empty() ? "wisp-test-" : name;
        EXPECT_NE(outcome.error.text.find(expected), std::string::npos) << "names the file";
    }
}

TEST(SourceLoader, MainFileIsIndexZeroAndDirectoryIsRestored) {
    TempFolder folder;
    folder.write("sub/main.wsp", "x");
    // Read before the load, since the script lies in a subfolder and the comparison below needs
    // the directory as it was.
    WString before = platform::current_directory();
    ScriptImage image;
    auto outcome = testing_support::load_from(folder, "sub/main.wsp", image);
    ASSERT_TRUE(outcome.ok);
    ASSERT_EQ(image.includeFiles.size(), 1u);
    EXPECT_EQ(image.includeFiles[0], platform::full_path(folder.path("sub/main.wsp")));
    EXPECT_EQ(image.lines[0].fileIndex, 0);
    EXPECT_EQ(platform::current_directory(), before);
    ASSERT_FALSE(image.includeSearchDirs.empty());
    // Compares just the last 8 characters, "Include" and its backslash, because the folders before
    // them depend on where the test runs.
    EXPECT_EQ(to_utf8(image.includeSearchDirs[0]).substr(to_utf8(image.includeSearchDirs[0]).size() - 8),
              "Include\\");
}

}  // namespace
}  // namespace wisp
