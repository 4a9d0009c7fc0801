// The built-in table: rows sorted by upper-case name, their lookup, and the front end's view of it.
#pragma once

#include <cstdint>
#include <vector>

#include "builtins/table/builtin_list.h"
#include "frontend/script_image.h"
#include "base/wstring.h"

namespace wisp {

// Row numbers, as in builtin_list.h. The table's own order (the index a TK_BUILTIN token
// holds) follows the spellings instead: builtin_index() maps one to the other.
enum class BuiltinRole : int16_t {
#define WISP_BUILTIN_ROLE(row, role, spelling, minArgs, maxArgs, group) role = row,
    WISP_BUILTINS(WISP_BUILTIN_ROLE)
#undef WISP_BUILTIN_ROLE
};

enum class BuiltinGroup : uint8_t {
#define WISP_BUILTIN_GROUP(group, win32Only) group,
    WISP_BUILTIN_GROUPS(WISP_BUILTIN_GROUP)
#undef WISP_BUILTIN_GROUP
};

#define WISP_COUNT_GROUP(group, win32Only) +1
constexpr int32_t kBuiltinGroupCount = 0 WISP_BUILTIN_GROUPS(WISP_COUNT_GROUP);
#undef WISP_COUNT_GROUP

constexpr int32_t kBuiltinCount = 396;
constexpr int32_t kOpenArgs = 255;  // maxArgs of open-ended argument lists

struct BuiltinRow {
    const char16_t* name;    // upper-case script name; the table is sorted by it
    const char* spelling;    // documented spelling (ASCII)
    const char* roleName;    // identifier of the role, e.g. "string_left_part"
    BuiltinRole role;
    int16_t minArgs;
    int16_t maxArgs;
    BuiltinGroup group;
};

namespace detail {
extern const BuiltinRow* const gRows;  // kBuiltinCount rows
}  // namespace detail

// Row `index` (0..kBuiltinCount-1) in name order; `countOut`, when given, receives the row count.
inline const BuiltinRow& builtin_row(int32_t index, int32_t* countOut = nullptr) {
    if (countOut) *countOut = kBuiltinCount;
    return detail::gRows[index];
}
// Table index of an upper-case name by binary search, or -1.
int32_t find_builtin(const WString& upperName);
// Table index of a role.
int32_t builtin_index(BuiltinRole role);
// What scripts write for a role, e.g. "Len".
inline const char* builtin_spelling(BuiltinRole role) { return builtin_row(builtin_index(role)).spelling; }
const char* builtin_group_name(BuiltinGroup group);
// Whether the group's handlers exist only in wisp.exe.
bool builtin_group_win32_only(BuiltinGroup group);

// The lookup the script image uses: built-in names, and the start-up function list that
// the on-start directive fills. The runner owns one and hands it to the image.
class BuiltinTableLookup : public BuiltinLookup {
public:
    int32_t find_builtin(const WString& upperName) const override;
    void register_start_function(const WString& name) override;
    const std::vector<WString>& start_functions() const { return startFunctions_; }

private:
    std::vector<WString> startFunctions_;
};

}  // namespace wisp
