// docs/names.tsv must match the spelling tables (tools/gen-names rewrites it).
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tests/tools/names_listing.h"

namespace wisp {
namespace {

std::string names_file_path() {
    std::string here = __FILE__;  // .../tests/unit/test_names.cpp
    std::string path = here.substr(0, here.rfind("tests")) + "docs/names.tsv";
#ifdef _WIN32
    if (path[0] == '/') path.insert(0, "Z:");  // the build tree seen from Wine
#endif
    return path;
}

TEST(Names, FileIsCurrent) {
    std::ifstream in(names_file_path(), std::ios::binary);
    ASSERT_TRUE(in) << names_file_path();
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(text.str() == names::names_tsv()) << "docs/names.tsv is out of date: run tools/gen-names";
}

// Spellings a script writes as code are unique across all kinds. A word inside a string
// argument is unique within its vocabulary, the first two parts of its role (drive_kind,
// drive_type, reg_root, ...): the drive-kind word FIXED and the drive-type word Fixed may share;
// the key names, whose roles are key constants, must differ from each other.
TEST(Names, EverySpellingOnceAndEveryRowWellFormed) {
    std::istringstream rows(names::names_tsv());
    std::set<std::string> seen, words, keyNames;
    std::string row;
    size_t wordRows = 0;
    while (std::getline(rows, row)) {
        size_t a = row.find('\t'), b = row.find('\t', a + 1);
        ASSERT_NE(b, std::string::npos) << row;
        ASSERT_EQ(row.find('\t', b + 1), std::string::npos) << row;
        std::string spelling = row.substr(b + 1);
        for (char& c : spelling) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (row.substr(0, a) == "word") {
            const std::string role = row.substr(a + 1, b - a - 1);
            ++wordRows;
            EXPECT_TRUE(words.insert(role.substr(0, role.find('_', role.find('_') + 1)) + '\t' + spelling).second)
                << "spelled twice: " << row;
            continue;
        }
        EXPECT_TRUE(seen.insert(spelling).second) << "spelled twice: " << row;
    }
#define WISP_COUNT_EVENT_VALUE(role, spelling) +1u
    constexpr size_t kEventValues = 0u WISP_EVENT_VALUES(WISP_COUNT_EVENT_VALUE);
#undef WISP_COUNT_EVENT_VALUE
    EXPECT_EQ(seen.size(), 43u + 396u + 96u + 31u + kEventValues + kDirectiveCount + 8u + 2u);
#define WISP_KEY_NAME_SPELLING(spelling, role, special, code)                                       \
    {                                                                                                \
        std::string upper = spelling;                                                                \
        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));                 \
        EXPECT_TRUE(keyNames.insert(upper).second) << "key name twice: " << spelling;                \
    }
    WISP_KEY_NAMES(WISP_KEY_NAME_SPELLING)
#undef WISP_KEY_NAME_SPELLING
    EXPECT_EQ(keyNames.size(), 98u);
    // Words: ... the call marker, the window words, the tray icon names, the message callbacks'
    // continue word; the foreign words: 30 type names, none, the separator, 3 conventions, 30
    // structure types; the automation words: the error-handler word, its 13 members and the
    // sink's disconnect; the 2 plug-in export names.
    EXPECT_EQ(wordRows, 17u + 22u + 98u + 4u + 7u + 1u + 74u + 5u + 1u + 30u + 1u + 1u + 3u + 30u + 1u + 13u + 1u + 2u);
}

}  // namespace
}  // namespace wisp
