// The built-in table, derived at compile time from builtin_list.h: upper-cased, sorted, checked.
#include "builtins/table/builtin_table.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "builtins/table/spelling_table.h"
#include "frontend/keywords.h"

namespace wisp {

namespace {

// Builds the built-in table from the WISP_BUILTINS list as compile-time constants and answers
// lookups in it. The list is expanded in row order, kOrder then holds the row numbers in name
// order, and the upper-case names, the final rows and the role-to-index map all follow from
// kOrder. Two numberings therefore meet here: a role is a row number of the list, while a table
// index is a position in kRows, and builtin_index converts the first to the second. The
// static_asserts check what the lookups rely on, so a bad row stops the build. Only the start
// function list of BuiltinTableLookup changes at run time.
struct ListRow {
    const char* spelling;
    const char* roleName;
    BuiltinRole role;
    int16_t minArgs;
    int16_t maxArgs;
    BuiltinGroup group;
};

// The row number of each entry is dropped here, so an entry's position has to stand for it;
// rows_in_list_order checks that it does. The role token is used twice, as text for roleName and
// as the enumerator.
constexpr ListRow kListRows[] = {
#define WISP_BUILTIN_SPEC(row, role, spelling, minArgs, maxArgs, group) \
    {spelling, #role, BuiltinRole::role, minArgs, maxArgs, BuiltinGroup::group},
    WISP_BUILTINS(WISP_BUILTIN_SPEC)
#undef WISP_BUILTIN_SPEC
};
// The array takes its length from the list, but kBuiltinCount is written by hand in the header, so
// adding or removing a row means changing that number too.
static_assert(std::size(kListRows) == kBuiltinCount);

// Used only by the compile-time check against keywords; no lookup reads it.
constexpr const char* kKeywordSpellings[] = {
#define WISP_KEYWORD_TEXT(id, role, spelling) spelling,
    WISP_KEYWORDS(WISP_KEYWORD_TEXT)
#undef WISP_KEYWORD_TEXT
};

struct GroupInfo {
    const char* name;
    bool win32Only;
};
// Indexed by the value of BuiltinGroup. The enum is expanded from the same group list and gives no
// explicit values, so both stay in step when a group is added or moved.
constexpr GroupInfo kGroups[] = {
#define WISP_BUILTIN_GROUP_INFO(group, win32Only) {#group, win32Only},
    WISP_BUILTIN_GROUPS(WISP_BUILTIN_GROUP_INFO)
#undef WISP_BUILTIN_GROUP_INFO
};

constexpr int kNameCapacity = 32;  // longest spelling + terminator

// Row numbers in name order.
constexpr std::array<int16_t, kBuiltinCount> kOrder =
    spelling::sorted_order<kBuiltinCount>([](int i) { return kListRows[i].spelling; });

// A role's value comes from the row column of the list, so this compares that column with the real
// position. Rows numbered 0, 1, 3 would fail at i = 2. kIndexOfRole depends on it, because it is
// filled by position but read by role.
constexpr bool rows_in_list_order() {
    for (int i = 0; i < kBuiltinCount; ++i) {
        if (int(kListRows[i].role) != i) return false;
    }
    return true;
}
constexpr bool spellings_valid() {
    for (const ListRow& s : kListRows) {
        if (!spelling::valid_spelling(s.spelling, kNameCapacity)) return false;
    }
    return true;
}
// Equal spellings end up side by side in sorted order, so comparing each row with the one before
// it is enough. With a duplicate, the binary search could reach only one of the two rows.
constexpr bool spellings_unique() {
    for (int i = 1; i < kBuiltinCount; ++i) {
        if (spelling::compare_upper(kListRows[kOrder[size_t(i - 1)]].spelling, kListRows[kOrder[size_t(i)]].spelling) == 0) return false;
    }
    return true;
}
constexpr bool spellings_not_keywords() {
    for (const ListRow& s : kListRows) {
        for (const char* k : kKeywordSpellings) {
            if (spelling::compare_upper(s.spelling, k) == 0) return false;
        }
    }
    return true;
}
static_assert(rows_in_list_order(), "builtin_list.h rows must be in row-number order");
static_assert(spellings_valid(), "a built-in spelling is not a name (or is too long)");
static_assert(spellings_unique(), "two built-ins share a spelling");
static_assert(spellings_not_keywords(), "a built-in spelling is a keyword");

struct UpperName {
    char16_t text[kNameCapacity];
};

// The array starts zeroed and the loop copies only the characters before the terminator, so the
// remaining zeros end each name. This needs spellings shorter than kNameCapacity. The names are
// kept in an array of their own because kRows stores pointers into it.
constexpr std::array<UpperName, kBuiltinCount> kUpperNames = [] {
    std::array<UpperName, kBuiltinCount> names{};
    for (int i = 0; i < kBuiltinCount; ++i) {
        const char* s = kListRows[kOrder[size_t(i)]].spelling;
        for (int j = 0; s[j]; ++j) names[size_t(i)].text[j] = char16_t(spelling::upper_ascii(s[j]));
    }
    return names;
}();

constexpr std::array<BuiltinRow, kBuiltinCount> kRows = [] {
    std::array<BuiltinRow, kBuiltinCount> rows{};
    for (int i = 0; i < kBuiltinCount; ++i) {
        const ListRow& s = kListRows[kOrder[size_t(i)]];
        rows[size_t(i)] = {kUpperNames[size_t(i)].text, s.spelling, s.roleName, s.role, s.minArgs, s.maxArgs, s.group};
    }
    return rows;
}();

// The inverse of kOrder: if kOrder[5] is 200, the role with value 200 gets table index 5.
constexpr std::array<int16_t, kBuiltinCount> kIndexOfRole = [] {
    std::array<int16_t, kBuiltinCount> index{};
    for (int i = 0; i < kBuiltinCount; ++i) index[size_t(kOrder[size_t(i)])] = int16_t(i);
    return index;
}();

// Ordinal comparison of a name with a table name: <0, 0, >0.
int compare_name(const WString& name, const char16_t* tableName) {
    const char16_t* a = name.c_str();
    int32_t n = name.length();
    for (int32_t i = 0; i < n; ++i) {
        // The table name ended first, so the longer name sorts after it. Returning here also keeps
        // the loop from reading past the terminator.
        if (!tableName[i]) return 1;
        if (a[i] != tableName[i]) return a[i] < tableName[i] ? -1 : 1;
    }
    // All characters of the name matched. If the table name goes on, the name is only a prefix and
    // sorts first: LE against LEN finds N at position 2 and gives -1.
    return tableName[n] ? -1 : 0;
}

}  // namespace

// Lets the inline builtin_row in the header reach the rows while the array itself stays private to
// this source. The address is a constant expression, so the pointer is set before any dynamic
// initialisation runs.
const BuiltinRow* const detail::gRows = kRows.data();

// The caller must pass the name already upper-cased, since compare_name does not fold case. The
// search works only while compare_name orders names the same way as the sort behind kOrder. The
// first probe is row (0 + 395) / 2 = 197, and at most nine probes settle any name.
int32_t find_builtin(const WString& upperName) {
    int32_t low = 0, high = kBuiltinCount - 1;
    while (low <= high) {
        int32_t middle = (low + high) / 2;
        int c = compare_name(upperName, kRows[size_t(middle)].name);
        if (c < 0) high = middle - 1;
        else if (c > 0) low = middle + 1;
        else return middle;
    }
    return -1;
}

// The role is used directly as a subscript without a range check, so it must be a real enumerator.
int32_t builtin_index(BuiltinRole role) { return kIndexOfRole[size_t(role)]; }

const char* builtin_group_name(BuiltinGroup group) { return kGroups[size_t(group)].name; }

bool builtin_group_win32_only(BuiltinGroup group) { return kGroups[size_t(group)].win32Only; }

// The wisp:: qualifier is needed: the plain name would find this member function again and recurse
// without end.
int32_t BuiltinTableLookup::find_builtin(const WString& upperName) const { return wisp::find_builtin(upperName); }

// Names are kept in the order of registration, and a name registered twice is listed twice.
void BuiltinTableLookup::register_start_function(const WString& name) { startFunctions_.push_back(name); }

}  // namespace wisp
