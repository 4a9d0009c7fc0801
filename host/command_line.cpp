// The command-line splitter and the switches.
#include <cstring>

#include "host/startup.h"
#include "platform/platform.h"
#include "values/variant.h"

namespace wisp {

namespace {
// A token that reaches this length ends the splitting, and the rest of the line is dropped.
constexpr int32_t kMaxTokenLength = 4096;

// Folds just the ASCII letters A to Z, so the result does not depend on the system's language.
bool same_ignoring_case(const WString& token, const char* spelling) {
    size_t n = std::strlen(spelling);
    if (size_t(token.length()) != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char16_t a = token[int32_t(i)], b = char16_t(spelling[i]);
        if (a >= u'A' && a <= u'Z') a = char16_t(a + 32);
        if (b >= u'A' && b <= u'Z') b = char16_t(b + 32);
        if (a != b) return false;
    }
    return true;
}
#define WISP_SWITCH_COUNT(role, spelling, tokens) +1
// Each entry of the switch list expands to +1, so the count follows the list without further
// edits.
constexpr int32_t kSwitchCount = 0 WISP_SWITCHES(WISP_SWITCH_COUNT);
#undef WISP_SWITCH_COUNT

}  // namespace

// The role is used as the index, so the enumeration and the switch list must have the same order.
const char* switch_spelling(SwitchRole role) {
    static const char* const spellings[] = {
#define WISP_SWITCH_SPELLING(role, spelling, tokens) spelling,
        WISP_SWITCHES(WISP_SWITCH_SPELLING)
#undef WISP_SWITCH_SPELLING
    };
    return spellings[role];
}

namespace {

// The switch a token spells, or -1.
int32_t switch_of(const WString& token) {
    for (int32_t role = 0; role < kSwitchCount; ++role)
        if (same_ignoring_case(token, switch_spelling(SwitchRole(role)))) return role;
    return -1;
}

// A switch, or what looks like a mistyped one: "/" and letters only.
bool looks_like_switch(const WString& token) {
    if (switch_of(token) >= 0) return true;
    // "/abc" passes, while "/a1" and "/tmp/x" do not, because a digit or a second slash may well
    // be part of a file name.
    if (token.length() < 2 || token[0] != u'/') return false;
    for (int32_t i = 1; i < token.length(); ++i) {
        char16_t c = token[i];
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) return false;
    }
    return true;
}

}  // namespace

// Splits at blanks outside quotes and removes the quotes: a "b c" d gives the three tokens a, b c
// and d. Quotes may open in the middle of a token.
std::vector<WString> split_command_line(const WString& tail) {
    std::vector<WString> tokens;
    int32_t i = 0, n = tail.length();
    while (true) {
        while (i < n && is_ascii_blank(tail[i])) ++i;
        if (i >= n) break;
        WString token;
        bool quoted = false;
        int32_t openedAt = -1;  // where an open quote sits in the token
        while (i < n && token.length() < kMaxTokenLength) {
            char16_t c = tail[i];
            if (!quoted && is_ascii_blank(c)) break;
            if (c == u'"') {
                // For example "a""b" becomes a"b.
                if (tail[i + 1] == u'"') {  // doubled: a literal quote inside quotes, an empty stretch outside
                    if (quoted) token.push_back(u'"');
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                // The position is kept in case no closing quote follows: "ab c without its end
                // becomes one token with the quote put back at position 0.
                openedAt = quoted ? token.length() : -1;
                ++i;
                continue;
            }
            token.push_back(c);
            ++i;
        }
        if (quoted && openedAt >= 0) token.insert(openedAt, u"\"", 1);  // a quote left open stays
        // Empty tokens are kept too, so a bare "" still counts as an argument.
        tokens.push_back(token);
        if (token.length() >= kMaxTokenLength) break;
    }
    return tokens;
}

// Reads leading switches, then finds the script, then leaves the remaining tokens to the script.
// Whether the program carries a compiled script decides if a script may be named at all.
void parse_command_line(StartupState& state, const WString& tail, bool carriesCompiledScript) {
    std::vector<WString> tokens = split_command_line(tail);
    state.commandLineTail = tail;
    size_t next = 0;
    // Takes the next token, or gives an empty string when none is left.
    auto argument = [&]() { return next < tokens.size() ? tokens[next++] : WString(); };

    bool seen[kSwitchCount] = {};
    bool scriptSwitch = false;
    while (!scriptSwitch && next < tokens.size()) {
        int32_t role = switch_of(tokens[next]);
        // An unknown or repeated switch ends the switches without being consumed, so it is then
        // judged as the script's place.
        if (role < 0 || seen[role]) break;
        seen[role] = true;
        ++next;
        switch (SwitchRole(role)) {
            case switch_console_errors: state.consoleErrors = true; break;
            case switch_debug_echo: state.debugEcho = true; break;
            case switch_console_utf8: state.consoleUtf8 = true; break;
            // Checking also sends errors to the console.
            case switch_check_only: state.checkOnly = state.consoleErrors = true; break;
            case switch_trace_lines: state.traceLines = true; break;
            case switch_inspect:
                state.inspect = true;
                state.inspectPointer = next < tokens.size() && same_ignoring_case(tokens[next], kInspectPointerWord);
                // After the pointer word the next token, if present, is read as the number of
                // reports; otherwise inspectReports keeps its value.
                if (state.inspectPointer && ++next < tokens.size())
                    state.inspectReports = text_to_int32(tokens[next].c_str(), tokens[next].length());
                // Leaves at once: no script is chosen and no script arguments are stored.
                return;
            case switch_inline_script:
                state.noTrayIcon = true;
                // A program with a compiled script refuses other code; the token is taken all the
                // same.
                state.launchMode = carriesCompiledScript ? LAUNCH_REFUSE : LAUNCH_INLINE_TEXT;
                state.scriptPath = platform::executable_path();
                state.inlineScriptText = argument();
                // Ends the loop, so later tokens go to the script even if they spell a switch.
                scriptSwitch = true;
                break;
            case switch_script_file:
                state.launchMode = carriesCompiledScript ? LAUNCH_REFUSE : LAUNCH_NAMED_FILE;
                state.scriptPath = argument();
                scriptSwitch = true;
                break;
        }
    }
    // A plain interpreter takes its script from the first remaining token; one that carries a
    // compiled script runs it, and every token is the script's.
    if (!scriptSwitch && !carriesCompiledScript) {
        state.launchMode = LAUNCH_NAMED_FILE;
        // Emptied so that the block below fills it from the first remaining token.
        state.scriptPath = WString();
    }
    if (!scriptSwitch && carriesCompiledScript) state.scriptPath = platform::executable_path();
    if (state.scriptPath.empty()) {
        // With "/nosuch file" the first token is kept as the misplaced switch, the script path
        // stays empty and "file" becomes a script argument.
        if (!carriesCompiledScript && next < tokens.size() && looks_like_switch(tokens[next]))
            state.misplacedSwitch = argument();
        else
            state.scriptPath = argument();
    }
    // `next` has passed every token used above, so the script gets just what follows its own name
    // or text.
    state.scriptArguments.assign(tokens.begin() + long(next), tokens.end());
}

}  // namespace wisp
