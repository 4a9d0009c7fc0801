// docs/names.tsv as text: every script-visible spelling, one section per table.
//
// Rows are `kind<TAB>role<TAB>spelling`, sections in the order below, rows in table order.
// Spellings are written as a user writes them: keywords in the upper case the keyword
// table holds, built-ins in their documented mixed case, macros with their '@',
// options as written inside the quotes, directives with their '#', switches with their '/', variables with their '$'. Scripts
// may write keywords, built-ins, macros and variables in any case.
//
// Adding a table: write one more section function and call it from names_tsv().
#pragma once

#include <cctype>
#include <stdexcept>
#include <string>

#include "builtins/table/builtin_list.h"
#include "builtins/table/event_values.h"
#include "builtins/table/macro_list.h"
#include "builtins/table/option_list.h"
#include "builtins/win32/com/com_words.h"
#include "builtins/win32/foreign/foreign_words.h"
#include "builtins/win32/plugins/plugin_words.h"
#include "builtins/win32/registry/registry_words.h"
#include "builtins/win32/system/system_words.h"
#include "builtins/win32/keys/key_names.h"
#include "builtins/win32/mouse/mouse_words.h"
#include "builtins/win32/tray/tray_words.h"
#include "engine/calls.h"
#include "builtins/win32/windows/window_words.h"
#include "frontend/directives.h"
#include "gui/gui_words.h"
#include "frontend/keywords.h"
#include "host/startup.h"

namespace wisp::names {

inline void add_row(std::string& out, const char* kind, const char* role, const std::string& spelling) {
    out += kind;
    out += '\t';
    out += role;
    out += '\t';
    out += spelling;
    out += '\n';
}

inline void keyword_section(std::string& out) {
#define WISP_NAMES_KEYWORD(id, role, spelling) add_row(out, "keyword", #role, spelling);
    WISP_KEYWORDS(WISP_NAMES_KEYWORD)
#undef WISP_NAMES_KEYWORD
}

inline void builtin_section(std::string& out) {
#define WISP_NAMES_BUILTIN(row, role, spelling, minArgs, maxArgs, group) add_row(out, "builtin", #role, spelling);
    WISP_BUILTINS(WISP_NAMES_BUILTIN)
#undef WISP_NAMES_BUILTIN
}

inline void macro_section(std::string& out) {
#define WISP_NAMES_MACRO(id, role, spelling, reader) add_row(out, "macro", #role, std::string("@") + spelling);
    WISP_MACROS(WISP_NAMES_MACRO)
#undef WISP_NAMES_MACRO
#define WISP_NAMES_EVENT_VALUE(role, spelling) add_row(out, "macro", #role, std::string("@") + spelling);
    WISP_EVENT_VALUES(WISP_NAMES_EVENT_VALUE)
#undef WISP_NAMES_EVENT_VALUE
}

inline void option_section(std::string& out) {
#define WISP_NAMES_OPTION(role, spelling, field, descriptor) add_row(out, "option", #role, spelling);
    WISP_OPTIONS(WISP_NAMES_OPTION)
#undef WISP_NAMES_OPTION
}

inline void directive_section(std::string& out) {
#define WISP_NAMES_DIRECTIVE(role, spelling, length) add_row(out, "directive", #role, spelling);
    WISP_DIRECTIVES(WISP_NAMES_DIRECTIVE)
#undef WISP_NAMES_DIRECTIVE
}

inline void switch_section(std::string& out) {
#define WISP_NAMES_SWITCH(role, spelling, consumed) add_row(out, "switch", #role, spelling);
    WISP_SWITCHES(WISP_NAMES_SWITCH)
#undef WISP_NAMES_SWITCH
}

// The predefined variables: documented case, checked against the names the start-up sets.
inline void variable_section(std::string& out) {
    auto add = [&](const char* role, const std::string& spelling, const char* upperName) {
        std::string upper;
        for (char c : spelling.substr(1)) upper += char(std::toupper(static_cast<unsigned char>(c)));
        if (upper != upperName) throw std::logic_error("variable spelling out of step: " + spelling);
        add_row(out, "variable", role, spelling);
    };
    add("var_cmdline_raw_text", "$ArgsText", kCommandLineTextName);
    add("var_cmdline_args", "$Args", kCommandLineArgsName);
}

// Words inside string arguments: registry roots, the view suffix and value types.
inline void registry_word_section(std::string& out) {
#define WISP_NAMES_REG_ROOT(role, spelling, root) add_row(out, "word", #role, spelling);
    WISP_REGISTRY_ROOTS(WISP_NAMES_REG_ROOT)
#undef WISP_NAMES_REG_ROOT
    add_row(out, "word", "reg_view_suffix", WISP_REGISTRY_VIEW_SUFFIX);
#define WISP_NAMES_REG_TYPE(role, spelling, type) add_row(out, "word", #role, spelling);
    WISP_REGISTRY_TYPES(WISP_NAMES_REG_TYPE)
#undef WISP_NAMES_REG_TYPE
}

// Words inside string arguments: drive kinds, types and statuses, the printer-port prefix and
// the CD-tray actions.
inline void system_word_section(std::string& out) {
#define WISP_NAMES_DRIVE_WORD(role, spelling, value) add_row(out, "word", #role, spelling);
    WISP_DRIVE_KINDS(WISP_NAMES_DRIVE_WORD)
    WISP_DRIVE_TYPES(WISP_NAMES_DRIVE_WORD)
    WISP_DRIVE_STATUSES(WISP_NAMES_DRIVE_WORD)
#undef WISP_NAMES_DRIVE_WORD
    add_row(out, "word", "drive_printer_prefix", WISP_PRINTER_PORT_PREFIX);
    add_row(out, "word", "cd_tray_open", WISP_CD_TRAY_OPEN);
    add_row(out, "word", "cd_tray_closed", WISP_CD_TRAY_CLOSED);
    add_row(out, "word", "cd_tray_closed_other", WISP_CD_TRAY_CLOSED_OTHER);
}

// Words inside string arguments: the key names of the key-sequence language (role: the virtual-key
// constant, or the action of a special row), the brace argument words, the mouse button words.
inline void input_word_section(std::string& out) {
#define WISP_NAMES_KEY(spelling, role, special, code) add_row(out, "word", #role, spelling);
    WISP_KEY_NAMES(WISP_NAMES_KEY)
#undef WISP_NAMES_KEY
#define WISP_NAMES_WORD(role, spelling) add_row(out, "word", #role, spelling);
    WISP_KEY_ARGUMENT_WORDS(WISP_NAMES_WORD)
    WISP_MOUSE_BUTTON_WORDS(WISP_NAMES_WORD)
#undef WISP_NAMES_WORD
}

// Words inside string arguments: the argument-array marker of calls by name.
inline void call_word_section(std::string& out) {
    auto ascii = [](std::u16string_view text) { return std::string(text.begin(), text.end()); };
    add_row(out, "word", "call_argument_marker", ascii(kCallArgumentMarker));
}

// Words inside string arguments: window and control descriptors, control command words.
// Properties that controls share with windows (same role, same spelling) are listed once.
inline void window_word_section(std::string& out) {
    std::string listed;
    auto add = [&](const char* role, const char* spelling) {
        const std::string key = std::string(",") + role + "=" + spelling + ",";
        if (listed.find(key) != std::string::npos) return;
        listed += key;
        add_row(out, "word", role, spelling);
    };
#define WISP_NAMES_WORD(role, spelling) add(#role, spelling);
    WISP_WINDOW_PROPERTIES(WISP_NAMES_WORD)
    WISP_WINDOW_LEGACY_WORDS(WISP_NAMES_WORD)
    WISP_CONTROL_PROPERTIES(WISP_NAMES_WORD)
    WISP_CONTROL_COMMANDS(WISP_NAMES_WORD)
    WISP_LIST_VIEW_COMMANDS(WISP_NAMES_WORD)
    WISP_TREE_VIEW_COMMANDS(WISP_NAMES_WORD)
#undef WISP_NAMES_WORD
    add("inspect_pointer", kInspectPointerWord);
}

// Words inside string arguments: the tray's reserved icon names.
inline void tray_word_section(std::string& out) {
#define WISP_NAMES_WORD(role, spelling) add_row(out, "word", #role, spelling);
    WISP_TRAY_ICON_WORDS(WISP_NAMES_WORD)
#undef WISP_NAMES_WORD
}

// Words inside string arguments: foreign type names, the none word, the convention separator
// and words, and the structure type names with the packing directive.
inline void foreign_word_section(std::string& out) {
#define WISP_NAMES_FOREIGN_TYPE(role, spelling, code, size) add_row(out, "word", #role, spelling);
    WISP_FOREIGN_TYPES(WISP_NAMES_FOREIGN_TYPE)
#undef WISP_NAMES_FOREIGN_TYPE
    add_row(out, "word", "ftype_none", WISP_FOREIGN_NONE_WORD);
    add_row(out, "word", "ftype_conv_sep", WISP_FOREIGN_CONV_SEPARATOR);
#define WISP_NAMES_CONVENTION(role, spelling, callerCleans) add_row(out, "word", #role, spelling);
    WISP_FOREIGN_CONVENTIONS(WISP_NAMES_CONVENTION)
#undef WISP_NAMES_CONVENTION
#define WISP_NAMES_STRUCT_TYPE(role, spelling, size, flags) add_row(out, "word", #role, spelling);
    WISP_STRUCT_TYPES(WISP_NAMES_STRUCT_TYPE)
#undef WISP_NAMES_STRUCT_TYPE
}

// Words inside string arguments: the answer of a window-message callback that goes on.
inline void gui_word_section(std::string& out) { add_row(out, "word", "gui_msg_continue", WISP_GUI_MESSAGE_CONTINUE); }

// The automation words: the error-handler word, its object's members, the sink's disconnect.
inline void com_word_section(std::string& out) {
    add_row(out, "word", "com_error_handler_word", WISP_COM_ERROR_HANDLER_WORD);
#define WISP_NAMES_HANDLER_MEMBER(role, spelling, id) add_row(out, "word", #role, spelling);
    WISP_COM_HANDLER_MEMBERS(WISP_NAMES_HANDLER_MEMBER)
#undef WISP_NAMES_HANDLER_MEMBER
    add_row(out, "word", "com_sink_stop", WISP_COM_SINK_STOP);
}

// Export names a plug-in library offers.
inline void plugin_word_section(std::string& out) {
    add_row(out, "word", "plugin_export_init", WISP_PLUGIN_EXPORT_INIT);
    add_row(out, "word", "plugin_export_release", WISP_PLUGIN_EXPORT_RELEASE);
}

inline std::string names_tsv() {
    std::string out;
    keyword_section(out);
    builtin_section(out);
    macro_section(out);
    option_section(out);
    directive_section(out);
    switch_section(out);
    variable_section(out);
    registry_word_section(out);
    system_word_section(out);
    input_word_section(out);
    call_word_section(out);
    window_word_section(out);
    tray_word_section(out);
    gui_word_section(out);
    foreign_word_section(out);
    com_word_section(out);
    plugin_word_section(out);
    return out;
}

}  // namespace wisp::names
