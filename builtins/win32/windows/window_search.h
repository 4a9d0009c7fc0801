// Window search: the title and text arguments, the descriptor language, the last found window.
//
// Every built-in that names a top-level window (windows, controls, waits, keys, GUI) goes
// through find_window: a Handle value names its window; a text is a title compared by the
// match mode, or a bracketed descriptor [name:value;...] (window_words.h), or under match
// mode 4 one of the legacy forms. The state (arguments, matches, last found window) lives in
// the runner's WindowSearch slot.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>
#include <vector>

#include "builtins/regex/pattern.h"
#include "engine/script_runner.h"
#include "values/variant.h"
#include "base/wstring.h"

namespace wisp {

enum WindowCriterion : uint32_t {
    WC_TITLE = 0x1,
    WC_TITLE_REGEX = 0x2,
    WC_TEXT = 0x4,
    WC_CLASS = 0x8,
    WC_CLASS_REGEX = 0x10,
    WC_OCCURRENCE = 0x20,
    WC_ANY = 0x40,
    WC_LEFT = 0x80,
    WC_TOP = 0x100,
    WC_WIDTH = 0x200,
    WC_HEIGHT = 0x400,
};

// One search's criteria, rebuilt by every search.
struct WindowCriteria {
    bool stopAtFirst = false;
    bool includeHiddenText = false;
    uint32_t flags = 0;
    bool caseSensitive = true;
    int32_t matchMode = 1;
    WString title;
    WString text;
    RegexMatcher titlePattern;
    RegexMatcher classPattern;
    WString className;
    int32_t occurrence = 1;
    int32_t occurrenceCounter = 0;
    int32_t left = 0, top = 0, width = 0, height = 0;
    int32_t matchCount = 0;
    bool textFound = false;
    std::vector<HWND> matches;
};

// The family state on the runner: the arguments of the current call, its matches and the
// last found window (kept with its thread, so a handle value reused by another window after
// the old one closed is not taken for it).
struct WindowSearch : RunnerSlot {
    Variant title;
    WString text;
    WindowCriteria criteria;
    std::vector<HWND> matches;
    HWND lastFound = nullptr;
    DWORD lastFoundThread = 0;
};

WindowSearch& window_search(ScriptRunner& runner);
// Argument 1 as it is, argument 2 as a text (missing: empty).
void set_window_arguments(ScriptRunner& runner, std::span<Variant> args);
// > 0 windows matched (1 for the direct forms), 0 none, < 0 a malformed descriptor (-1..-4).
int32_t find_window(ScriptRunner& runner, bool stopAtFirst);
// 1 when the foreground window is among all matches, 0 when not; < 0 as find_window, with
// the error value set.
int32_t window_is_active(ScriptRunner& runner);
void set_last_found_window(WindowSearch& state, HWND window);

// The usual start of a window built-in: the arguments, a search stopping at the first match.
// Null when nothing matched; a malformed descriptor has set the error value to its code, and
// with `errorOnNoMatch` a plain miss sets it to 1.
HWND find_target_window(ScriptRunner& runner, std::span<Variant> args, bool errorOnNoMatch = false);
// The same, with the result set to Int32 0 when nothing matched.
HWND find_target_window(ScriptRunner& runner, std::span<Variant> args, Variant& result, bool errorOnNoMatch = false);

// ---- pieces shared with the control search and the inspector ----

// The items of a descriptor: name, colon, value up to a single semicolon (two stand for one);
// an empty name ends the list.
struct DescriptorItem {
    WString name;  // lower-cased
    WString value;
};
bool is_descriptor(const WString& s);
std::vector<DescriptorItem> parse_descriptor(const WString& s);
// The C library's wide atoi: optional sign, leading digits, 0 when none.
int32_t descriptor_number(const WString& s);
bool same_word(const WString& s, const char* word);  // case-insensitive, ASCII word
WString ascii_text(const char* s);
// Every ';' doubled, as in descriptor values.
WString doubled_semicolons(const WString& s);

// An enum class of a word table's roles (window_words.h) followed by `unknown`, and
// `Name_of(word)`, its role by spelling (any case).
#define WISP_WORD_ROLE(role, spelling) role,
#define WISP_WORD_SPELLING(role, spelling) spelling,
#define WISP_WORD_ENUM(Name, TABLE)                                          \
    enum class Name { TABLE(WISP_WORD_ROLE) unknown };                       \
    inline Name Name##_of(const WString& word) {                             \
        static const char* const spellings[] = {TABLE(WISP_WORD_SPELLING)};  \
        for (size_t i = 0; i < sizeof spellings / sizeof *spellings; ++i)    \
            if (same_word(word, spellings[i])) return Name(i);               \
        return Name::unknown;                                                \
    }

// A window that does not answer a null message within 5 s.
bool window_is_hung(HWND window);
// WM_GETTEXTLENGTH and WM_GETTEXT (a length of 0 reads into a 32,767-character buffer).
WString message_text(HWND window);
WString class_of(HWND window, int32_t capacity = 1024);
WString title_of(HWND window, int32_t capacity = 1024);  // GetWindowTextW
// Window handles in script values.
inline uint32_t handle_value(HWND w) { return uint32_t(reinterpret_cast<uintptr_t>(w)); }
inline HWND window_from(uint32_t h) { return reinterpret_cast<HWND>(uintptr_t(h)); }
// The window delay after an action.
void window_delay(ScriptRunner& runner);

}  // namespace wisp
