// Directives while loading (includes, include-once, comment blocks, flags, start-up functions).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "frontend/directives.h"
#include "frontend_fixture.h"

namespace wisp {
namespace {

using testing_support::load_from;
using testing_support::load_text;
using testing_support::TempFolder;
using Lines = std::vector<std::pair<std::string, int>>;

// Finds no builtin at all and keeps the start-up names in the order they are registered, so a test
// can compare both their spelling and their sequence.
struct RecordingLookup : BuiltinLookup {
    std::vector<std::string> started;
    int32_t find_builtin(const WString&) const override { return -1; }
    void register_start_function(const WString& name) override { started.push_back(to_utf8(name)); }
};

TEST(Preprocess, FlagsAndStartFunctions) {
    TempFolder folder;
    folder.write("main.wsp",
                 "#No-SysTray\n#run-as-admin\n#EXTRA-FLAG-C anything\n"
                 "#run-function-at-start  first  \n#run-function-at-start \"second\" \n"
                 "#run-function-at-start first ; again\n#unknown directive\nx = 1");
    ScriptImage image;
    RecordingLookup lookup;
    // The image keeps only a pointer, and it must be set before loading because the loader reports
    // start-up functions through it.
    image.builtinLookup = &lookup;
    auto outcome = load_from(folder, "main.wsp", image);
    ASSERT_TRUE(outcome.ok) << outcome.error.text;
    EXPECT_TRUE(image.noTray);
    EXPECT_TRUE(image.requireAdmin);
    EXPECT_TRUE(image.directiveFlagC);
    // Names arrive in upper case, without quotes, outer spaces or a trailing comment. A repeated
    // name is passed on again, so FIRST appears twice.
    EXPECT_EQ(lookup.started, (std::vector<std::string>{"FIRST", "SECOND", "FIRST"}));
    // Directive lines leave no entry but still count, so x = 1 keeps its number 8. The unknown
    // directive is dropped without an error.
    EXPECT_EQ(outcome.lines, (Lines{{"x = 1", 8}}));
}

TEST(Preprocess, DirectiveTableIsInTestOrder) {
    // The include-once spelling begins with the include spelling, so it must be tested first.
    ASSERT_LT(DIR_INCLUDE_ONCE, DIR_INCLUDE);
    EXPECT_TRUE(starts_with_directive(from_ascii(kDirectives[DIR_INCLUDE_ONCE].spelling), DIR_INCLUDE));
    for (const DirectiveRow& row : kDirectives) EXPECT_EQ(row.spelling[0], '#') << row.role;
}

// Each copy of a file holds different text, so the loaded lines show which folder an include was
// taken from.
TEST(Preprocess, IncludeFormsAndSearchOrder) {
    TempFolder folder;
    // lib1 and lib2 both hold "both.wsp"; only lib2 holds "second.wsp"; "here.wsp" is also local.
    folder.write("lib1/both.wsp", "from lib1");
    folder.write("lib2/both.wsp", "from lib2");
    folder.write("lib2/here.wsp", "here from lib2");
    folder.write("lib1/here.wsp", "here from lib1");
    folder.write("src/here.wsp", "here local");
    // up.wsp exists only in src/sub, so this include works only if the search starts from the
    // folder of the including file and not from that of main.wsp.
    folder.write("src/sub/rel.wsp", "relative\n#include 'up.wsp'");
    folder.write("src/sub/up.wsp", "beside its includer");
    folder.write("src/main.wsp",
                 "#include <both.wsp>\n"
                 "#include \"both.wsp\"\n"
                 "#include 'here.wsp' ; comment\n"
                 "#include <here.wsp>\n"
                 "#include\t\"  sub/rel.wsp  \"\n"
                 "end");
    ScriptImage image;
    // The angle form searches this list from the front and finds both.wsp in lib1. The quoted form
    // looks beside the includer first and then takes the list from the back, so it finds the copy
    // in lib2.
    image.includeSearchDirs = {folder.path("lib1") + u"\\", folder.path("lib2") + u"\\"};
    auto outcome = load_from(folder, "src/main.wsp", image);
    ASSERT_TRUE(outcome.ok) << outcome.error.text;
    EXPECT_EQ(outcome.lines, (Lines{{"from lib1", 1},
                                    {"from lib2", 1},
                                    {"here local", 1},
                                    {"here from lib1", 1},
                                    {"relative", 1},
                                    {"beside its includer", 1},
                                    {"end", 6}}));
    ASSERT_EQ(image.lines.size(), 7u);
    EXPECT_EQ(image.lines[0].fileIndex, 1);
    EXPECT_EQ(image.lines[6].fileIndex, 0);
    // The main file takes index 0, followed by two copies of both.wsp, two of here.wsp, rel.wsp
    // and up.wsp, which makes 7.
    EXPECT_EQ(image.includeFiles.size(), 7u);
}

TEST(Preprocess, IncludeOnce) {
    TempFolder folder;
    folder.write("once.wsp", "before\n#include-once\nafter");
    folder.write("twice.wsp", "again");
    folder.write("main.wsp",
                 "#include \"once.wsp\"\n#include \"ONCE.WSP\"\n#include \"twice.wsp\"\n#include \"twice.wsp\"\nend");
    ScriptImage image;
    auto outcome = load_from(folder, "main.wsp", image);
    ASSERT_TRUE(outcome.ok) << outcome.error.text;
    // The directive takes effect where it stands: the second include still yields "before" and
    // stops there, so "after" appears once. ONCE.WSP counts as the same file despite its case.
    EXPECT_EQ(outcome.lines, (Lines{{"before", 1}, {"after", 3}, {"before", 1}, {"again", 1}, {"again", 1}, {"end", 5}}));
    ASSERT_EQ(image.includeCounts.size(), 3u);
    // A file included twice keeps one entry with a count of 2. Index 0 is the main file, 1 is
    // once.wsp and 2 is twice.wsp.
    EXPECT_EQ(image.includeCounts[1], 2);
    EXPECT_EQ(image.includeCounts[2], 2);
}

// Long and short markers close each other, and text inside a block is not scanned, so its
// unbalanced quote is harmless. Blocks nest: in the second case the first #ec brings the depth
// from 2 to 1, "hidden" is still skipped, and the second #ec ends the block.
TEST(Preprocess, CommentBlocks) {
    struct Case {
        const char* name;
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"long and short markers", "a\n#begin-comments\nb\n#ec\nc\n#bc\n\"unbalanced\n#end-comments\nd",
         {{"a", 1}, {"c", 5}, {"d", 9}}},
        {"nested blocks", "#bc\n  #BC\n#ec\nhidden\n#ec\nshown", {{"shown", 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto outcome = load_text(c.bytes);
        EXPECT_TRUE(outcome.ok) << outcome.error.text;
        EXPECT_EQ(outcome.lines, c.lines);
    }
}

TEST(Preprocess, LoadErrors) {
    struct Case {
        const char* name;
        std::string main;
        int code;
        int line;
    } cases[] = {
        {"comment block open at the end", "x\n#bc\ny", 6005, 2},
        {"nested block left open", "#bc\n#bc\n#ec", 6005, 1},
        {"block right at the end", "#begin-comments", 6005, 1},
        {"include without delimiter", "x\n#include lib.wsp", 6004, 2},
        {"include not closed", "#include <lib.wsp", 6004, 1},
        {"text after the name", "#include \"lib.wsp\" x", 6004, 1},
        {"mismatched delimiters", "#include <lib.wsp 'x'", 6004, 1},
        {"empty argument", "#include", 6004, 1},
        {"missing include", "a\nb\n#include \"none.wsp\"", 6002, 3},
        {"missing library include", "#include <none.wsp>", 6002, 1},
        {"error inside an include", "#include 'bad.wsp'", 6003, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        folder.write("main.wsp", c.main);
        folder.write("bad.wsp", "ok\nx = \"open");
        ScriptImage image;
        auto outcome = load_from(folder, "main.wsp", image);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.error.code, c.code) << outcome.error.text;
        EXPECT_EQ(outcome.error.line, c.line);
    }
}

TEST(Preprocess, IncludeDepth) {
    // A chain of 47 files loads; a 48th fails at the directive that includes it.
    for (int files : {47, 48}) {
        SCOPED_TRACE(files);
        TempFolder folder;
        auto name = [](int i) { return std::string("f").append(std::to_string(i)).append(".wsp"); };
        for (int i = 1; i < files; ++i)
            folder.write(name(i), std::string("l\n#include '").append(name(i + 1)).append("'"));
        folder.write(name(files), "last");
        ScriptImage image;
        auto outcome = load_from(folder, "f1.wsp", image);
        EXPECT_EQ(outcome.ok, files == 47) << outcome.error.text;
        // The depth has to return to 0 after a failed load as well as after a good one, or a count
        // would be left in the image.
        EXPECT_EQ(image.includeDepth, 0);
        if (files == 48) {
            EXPECT_EQ(outcome.error.code, 6001);
            EXPECT_EQ(outcome.error.line, 2);
            // f47.wsp holds the directive that asks for the 48th file, so the message must name it
            // and not f48.wsp.
            EXPECT_NE(outcome.error.text.find("f47.wsp"), std::string::npos);
        } else {
            EXPECT_EQ(outcome.lines.back().first, "last");
        }
    }
}

// Without #include-once nothing else stops a file from including itself, so the depth limit ends
// the recursion with 6001.
TEST(Preprocess, SelfIncludeEndsAtTheDepthLimit) {
    auto outcome = load_text("x\n#include 'main.wsp'");
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error.code, 6001);
}

}  // namespace
}  // namespace wisp
