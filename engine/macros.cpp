// Macros: a table sorted by upper-case name, each row computing its value afresh, and the
// fall-back to the special "@" variables that the interpreter sets as globals.
#include "engine/macros.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "engine/script_runner.h"
#include "engine/variables.h"
#include "host/startup.h"
#include "platform/platform.h"

namespace wisp {

namespace {

using MacroReader = void (*)(ScriptRunner& runner, Variant& out);

struct MacroRow {
    std::u16string_view name;  // upper case, without the marker
    MacroReader read;
};

template <int32_t Value>
void constant(ScriptRunner&, Variant& out) { out.set_int32(Value); }

template <const char16_t* Text>
void fixed_text(ScriptRunner&, Variant& out) { out.set_text(Text); }

constexpr char16_t kCr[] = u"\r";
constexpr char16_t kLf[] = u"\n";
constexpr char16_t kCrLf[] = u"\r\n";
constexpr char16_t kTab[] = u"\t";

void error_value(ScriptRunner& runner, Variant& out) { out.set_int32(runner.frame().errorValue); }
void extended_value(ScriptRunner& runner, Variant& out) { out = runner.frame().extendedValue; }
void argument_count(ScriptRunner& runner, Variant& out) { out.set_int32(runner.argCount); }
void hotkey_text(ScriptRunner& runner, Variant& out) { out.set_text(runner.lastHotkeyText); }

void script_line(ScriptRunner& runner, Variant& out) {
    const SourceLine* line = runner.image ? runner.image->line(runner.currentLine) : nullptr;
    out.set_int32(line ? line->lineInFile : -1);
}

void script_full_path(ScriptRunner& runner, Variant& out) { out.set_text(runner.scriptFullPath); }
void script_name(ScriptRunner& runner, Variant& out) { out.set_text(runner.scriptFileName); }
void script_folder(ScriptRunner& runner, Variant& out) { out.set_text(runner.scriptFolder); }
void interpreter_path(ScriptRunner&, Variant& out) { out.set_text(platform::executable_path()); }

void script_compiled(ScriptRunner& runner, Variant& out) {
    int32_t mode = runner.launchModeCopy;
    out.set_int32(mode == LAUNCH_NAMED_FILE || mode == LAUNCH_EMBEDDED ? 1 : 0);
}

// ORDER NAME: sorted by name (checked below).
constexpr MacroRow kMacros[] = {
    {u"ARGCOUNT", argument_count},                 // MACRO_ARG_COUNT
    {u"COMPILED", script_compiled},                // MACRO_SCRIPT_COMPILED
    {u"CR", fixed_text<kCr>},                      // MACRO_CHAR_TEXT_A
    {u"CRLF", fixed_text<kCrLf>},                  // MACRO_LINE_BREAK_TEXT
    {u"ERROR", error_value},                       // MACRO_ERROR
    {u"EXEPATH", interpreter_path},                // MACRO_INTERPRETER_PATH
    {u"EXTENDED", extended_value},                 // MACRO_EXTENDED
    {u"HOTKEY", hotkey_text},                      // MACRO_HOTKEY_TEXT
    {u"LF", fixed_text<kLf>},                      // MACRO_LINE_END_TEXT
    {u"LINE", script_line},                        // MACRO_SCRIPT_LINE
    {u"ONE", constant<1>},                         // MACRO_FIXED_ONE_A
    {u"SCRIPTDIR", script_folder},                 // MACRO_SCRIPT_DIR
    {u"SCRIPTNAME", script_name},                  // MACRO_SCRIPT_NAME
    {u"SCRIPTPATH", script_full_path},             // MACRO_SCRIPT_FULL_PATH
    {u"SW_DISABLE", constant<65>},                 // MACRO_STATE_DISABLE
    {u"SW_ENABLE", constant<64>},                  // MACRO_STATE_ENABLE
    {u"SW_HIDE", constant<0>},                     // MACRO_SW_HIDE
    {u"SW_LOCK", constant<66>},                    // MACRO_STATE_LOCK
    {u"SW_MAXIMIZE", constant<3>},                 // MACRO_SW_MAXIMIZE
    {u"SW_MINIMIZE", constant<6>},                 // MACRO_SW_MINIMIZE
    {u"SW_RESTORE", constant<9>},                  // MACRO_SW_RESTORE
    {u"SW_SHOW", constant<5>},                     // MACRO_SW_SHOW
    {u"SW_SHOWDEFAULT", constant<10>},             // MACRO_SW_SHOWDEFAULT
    {u"SW_SHOWMAXIMIZED", constant<3>},            // MACRO_SW_SHOWMAXIMIZED
    {u"SW_SHOWMINIMIZED", constant<2>},            // MACRO_SW_SHOWMINIMIZED
    {u"SW_SHOWMINNOACTIVE", constant<7>},          // MACRO_SW_SHOWMINNOACTIVE
    {u"SW_SHOWNA", constant<8>},                   // MACRO_SW_SHOWNA
    {u"SW_SHOWNOACTIVATE", constant<4>},           // MACRO_SW_SHOWNOACTIVATE
    {u"SW_SHOWNORMAL", constant<1>},               // MACRO_SW_SHOWNORMAL
    {u"SW_UNLOCK", constant<67>},                  // MACRO_STATE_UNLOCK
    {u"TAB", fixed_text<kTab>},                    // MACRO_CHAR_TEXT_B
    {u"YES", constant<1>},                         // MACRO_FIXED_ONE_B
    {u"ZERO", constant<0>},                        // MACRO_FIXED_ZERO
};

constexpr bool sorted_by_name() {
    for (size_t i = 1; i < std::size(kMacros); ++i)
        if (!(kMacros[i - 1].name < kMacros[i].name)) return false;
    return true;
}
static_assert(sorted_by_name(), "kMacros must be sorted by name");

}  // namespace

bool macro_evaluate(ScriptRunner& runner, const WString& upperName, Variant& result) {
    std::u16string_view name(upperName.c_str(), size_t(upperName.length()));
    auto row = std::lower_bound(std::begin(kMacros), std::end(kMacros), name,
                                [](const MacroRow& r, std::u16string_view n) { return r.name < n; });
    if (row != std::end(kMacros) && row->name == name) {
        row->read(runner, result);
        return true;
    }
    Variant* special = runner.variables->find(LOOKUP_AUTO, WString(u"@") + upperName);
    if (!special) return false;
    result = *special;
    return true;
}

}  // namespace wisp
