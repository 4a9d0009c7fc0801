// Built-in table: order, uniqueness, limits, lookup by name and by role.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "builtins/api.h"
#include "builtins/table/builtin_table.h"
#include "platform/platform.h"

namespace wisp {
namespace {

// Checks the built-in table through its three ways in: builtin_row by position, find_builtin by
// upper-case name and builtin_index by role. The tests walk all rows for order, unique roles and
// consistent argument limits, then compare chosen rows with literal values, so adding a built-in
// or changing a listed row means updating the numbers here. They also tie group names to source
// folders and check that the lookup object remembers start functions.
WString name_of(int32_t index) { return WString(builtin_row(index).name); }

TEST(BuiltinTable, SortedUniqueUpperCaseAndComplete) {
    int32_t count = 0;
    builtin_row(0, &count);
    ASSERT_EQ(count, 396);
    std::set<int32_t> roles;
    for (int32_t i = 0; i < count; ++i) {
        const BuiltinRow& row = builtin_row(i);
        // A strict less-than between neighbours proves both the sort order and that no name occurs
        // twice.
        if (i > 0) {
            EXPECT_LT(name_of(i - 1), name_of(i)) << row.spelling;
        }
        EXPECT_EQ(name_of(i), platform::upper_cased(from_ascii(row.spelling))) << row.spelling;
        EXPECT_LE(row.minArgs, row.maxArgs) << row.spelling;
        roles.insert(int32_t(row.role));
    }
    // 396 distinct values with lowest 0 and highest 395 leave no gap, so the roles are exactly 0
    // to 395.
    EXPECT_EQ(roles.size(), 396u);
    EXPECT_EQ(*roles.begin(), 0);
    EXPECT_EQ(*roles.rbegin(), 395);
}

TEST(BuiltinTable, FindEveryNameAndNothingBetween) {
    for (int32_t i = 0; i < kBuiltinCount; ++i) {
        WString name = name_of(i);
        EXPECT_EQ(find_builtin(name), i) << to_utf8(name);
        // Names that sort just before and just after a table name, and its prefixes.
        EXPECT_EQ(find_builtin(name + u"0"), -1);
        // '@' comes directly before 'A' in code order: "LEN" becomes "LE@", which sorts after "LE"
        // but before a name starting with "LEA".
        EXPECT_EQ(find_builtin(name.substr(0, name.length() - 1) + u"@"), -1);
    }
    EXPECT_EQ(find_builtin(u"LEM"), -1);  // between LEFT and LEN
    EXPECT_EQ(find_builtin(u""), -1);
    EXPECT_EQ(find_builtin(u"len"), -1);  // callers upper-case first
    // The explicit length keeps the NUL and the X in the key, so a lookup that stopped at the NUL
    // would wrongly find LEN.
    EXPECT_EQ(find_builtin(WString(u"LEN\0X", 5)), -1);
}

TEST(BuiltinTable, RolesMapToTheirRows) {
    struct Case {
        BuiltinRole role;
        const char* spelling;
        int16_t minArgs, maxArgs;
    };
    const Case cases[] = {
        {BuiltinRole::math_absolute, "Abs", 1, 1},
        {BuiltinRole::string_left_part, "Left", 2, 2},
        {BuiltinRole::console_write_out, "Print", 1, 1},
        {BuiltinRole::console_write_err, "PrintError", 1, 1},
        {BuiltinRole::math_remainder, "Mod", 2, 2},
        {BuiltinRole::pause_milliseconds, "Sleep", 1, 1},
        {BuiltinRole::bits_and, "BitAnd", 2, 255},
        {BuiltinRole::dll_call, "NativeCall", 3, 67},
        {BuiltinRole::window_wait_inactive, "WindowWaitInactive", 1, 3},
        {BuiltinRole::timer_unregister, "TimerRemove", 0, 1},
    };
    for (const Case& c : cases) {
        const BuiltinRow& row = builtin_row(builtin_index(c.role));
        EXPECT_STREQ(row.spelling, c.spelling);
        EXPECT_EQ(row.role, c.role);
        EXPECT_EQ(row.minArgs, c.minArgs) << c.spelling;
        EXPECT_EQ(row.maxArgs, c.maxArgs) << c.spelling;
    }
    EXPECT_STREQ(builtin_row(builtin_index(BuiltinRole::string_left_part)).roleName, "string_left_part");
}

TEST(BuiltinTable, Win32OnlyGroups) {
    const BuiltinRow& window = builtin_row(builtin_index(BuiltinRole::window_activate));
    const BuiltinRow& text = builtin_row(builtin_index(BuiltinRole::string_left_part));
    EXPECT_TRUE(builtin_group_win32_only(window.group));
    EXPECT_FALSE(builtin_group_win32_only(text.group));
    EXPECT_STREQ(builtin_group_name(text.group), "strings");
}

// Each group's handlers live in the folder named after it and install rows of that group only.
TEST(BuiltinTable, GroupsHaveTheirFoldersAndInstallOwnRows) {
    // The message indexes element 0 of the list, which is fine because the macro evaluates it only
    // after the check fails, when the list is not empty.
    EXPECT_TRUE(misplaced_bindings().empty()) << builtin_row(builtin_index(misplaced_bindings()[0])).spelling;
#ifndef _WIN32
    const std::filesystem::path root = WISP_SOURCE_DIR;
    for (int32_t i = 0; i < kBuiltinGroupCount; ++i) {
        BuiltinGroup group = BuiltinGroup(i);
        std::filesystem::path folder = root / "builtins";
        // Groups for Win32 only sit one level deeper: "strings" is expected at builtins/strings, a
        // Win32-only group at builtins/win32/ plus its name.
        if (builtin_group_win32_only(group)) folder /= "win32";
        folder /= builtin_group_name(group);
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
    }
#endif
}

TEST(BuiltinTable, LookupKeepsStartFunctions) {
    BuiltinTableLookup lookup;
    // Calls go through the interface type, while the collected names are read from the concrete
    // object; they keep the order of registration.
    BuiltinLookup& seen = lookup;
    EXPECT_EQ(seen.find_builtin(u"ABS"), builtin_index(BuiltinRole::math_absolute));
    seen.register_start_function(u"INIT");
    seen.register_start_function(u"MORE");
    ASSERT_EQ(lookup.start_functions().size(), 2u);
    EXPECT_EQ(lookup.start_functions()[1], u"MORE");
}

}  // namespace
}  // namespace wisp
