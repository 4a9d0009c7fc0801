// Macros: the table of builtins/table/macro_list.h, sorted by upper-case name at compile time, the
// readers of the frame, the runner and its host, and the fall-back to the special "@"
// variables that the interpreter sets as globals.
#include "engine/macros.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

#include "builtins/table/macro_list.h"
#include "builtins/table/spelling_table.h"
#include "engine/macro_values.h"
#include "engine/script_runner.h"
#include "engine/variables.h"
#include "platform/platform.h"

namespace wisp {

namespace {

// Finds the value of a script macro by its name. The rows of WISP_MACROS become kListRows, which
// static assertions check during compilation, and kMacros holds them again sorted by upper-case
// name, with the reader beside the name. macro_evaluate searches kMacros and calls the reader,
// which writes into `out`; a name without a row is looked up among the runner's variables instead.
// The readers defined here give constants, ask the platform, or take state from the runner, its
// frame or its host.
template <int32_t Value>
void constant(ScriptRunner&, Variant& out) { out.set_int32(Value); }

template <const char16_t* Text>
void fixed_text(ScriptRunner&, Variant& out) { out.set_text(Text); }

// Named arrays, because a string literal cannot be a template argument of fixed_text, while an
// array with static storage can.
constexpr char16_t kCr[] = u"\r";
constexpr char16_t kLf[] = u"\n";
constexpr char16_t kCrLf[] = u"\r\n";
constexpr char16_t kTab[] = u"\t";

void error_value(ScriptRunner& runner, Variant& out) { out.set_int32(runner.frame().errorValue); }
// Copies the whole Variant, so the value keeps its kind; the error value above is a plain Int32.
void extended_value(ScriptRunner& runner, Variant& out) { out = runner.frame().extendedValue; }
void argument_count(ScriptRunner& runner, Variant& out) { out.set_int32(runner.argCount); }
void hotkey_text(ScriptRunner& runner, Variant& out) { out.set_text(runner.lastHotkeyText); }

// Gives -1 when the runner has no image or the image has no entry for the current line.
void script_line(ScriptRunner& runner, Variant& out) {
    const SourceLine* line = runner.image ? runner.image->line(runner.currentLine) : nullptr;
    out.set_int32(line ? line->lineInFile : -1);
}

void script_full_path(ScriptRunner& runner, Variant& out) { out.set_text(runner.host->scriptPath); }
void script_name(ScriptRunner& runner, Variant& out) { out.set_text(runner.host->scriptFileName); }
void script_folder(ScriptRunner& runner, Variant& out) { out.set_text(runner.host->scriptFolder); }
void interpreter_path(ScriptRunner&, Variant& out) { out.set_text(platform::executable_path()); }

void script_compiled(ScriptRunner& runner, Variant& out) {
    int32_t mode = runner.host->launchMode;
    out.set_int32(mode == LAUNCH_NAMED_FILE || mode == LAUNCH_EMBEDDED ? 1 : 0);
}

struct MacroListRow {
    int32_t id;
    const char* spelling;
    MacroReader read;
};

constexpr MacroListRow kListRows[] = {
#define WISP_MACRO_LIST_ROW(id, role, spelling, reader) {id, spelling, &reader},
    WISP_MACROS(WISP_MACRO_LIST_ROW)
#undef WISP_MACRO_LIST_ROW
};
static_assert(std::size(kListRows) == kMacroCount);

constexpr int kNameCapacity = 24;  // longest spelling + terminator

// Ids in name order.
constexpr std::array<int16_t, kMacroCount> kOrder =
    spelling::sorted_order<kMacroCount>([](int i) { return kListRows[i].spelling; });

// Equal spellings end up side by side in kOrder, so comparing neighbours is enough to find
// duplicates. With a duplicate, the binary search could reach only one of the two readers.
constexpr bool table_well_formed() {
    for (int i = 0; i < kMacroCount; ++i) {
        if (kListRows[i].id != i || !spelling::valid_spelling(kListRows[i].spelling, kNameCapacity)) return false;
        if (i > 0 && spelling::compare_upper(kListRows[kOrder[size_t(i - 1)]].spelling, kListRows[kOrder[size_t(i)]].spelling) == 0)
            return false;
    }
    return true;
}
static_assert(table_well_formed(), "macro_list.h: ids out of order, or a spelling invalid, too long or twice");

struct MacroRow {
    char16_t name[kNameCapacity];  // upper case, without the marker
    MacroReader read;
};

// The rows start zeroed and the copy stops at the end of the spelling, so the zeros left over
// terminate the name. The lookup relies on that terminator to measure it.
constexpr std::array<MacroRow, kMacroCount> kMacros = [] {
    std::array<MacroRow, kMacroCount> rows{};
    for (int i = 0; i < kMacroCount; ++i) {
        const MacroListRow& listed = kListRows[kOrder[size_t(i)]];
        for (int j = 0; listed.spelling[j]; ++j) rows[size_t(i)].name[j] = char16_t(spelling::upper_ascii(listed.spelling[j]));
        rows[size_t(i)].read = listed.read;
    }
    return rows;
}();

}  // namespace

bool macro_evaluate(ScriptRunner& runner, const WString& upperName, Variant& result) {
    std::u16string_view name(upperName.c_str(), size_t(upperName.length()));
    // Finds the first row not below the name, which can be another macro or end(), hence both
    // tests that follow. This comparison must agree with the order used to sort kOrder.
    auto row = std::lower_bound(kMacros.begin(), kMacros.end(), name, [](const MacroRow& r, std::u16string_view n) {
        return std::u16string_view(r.name) < n;
    });
    if (row != kMacros.end() && std::u16string_view(row->name) == name) {
        row->read(runner, result);
        return true;
    }
    // The table holds names without the marker, so it is put back here: FOO is looked up as @FOO.
    Variant* special = runner.variables->find(LOOKUP_AUTO, WString(u"@") + upperName);
    if (!special) return false;
    result = *special;
    return true;
}

}  // namespace wisp
