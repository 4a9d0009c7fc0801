// The command-line splitter and the switches in their fixed order.
#include <cstring>

#include "host/startup.h"
#include "platform/platform.h"
#include "values/variant.h"

namespace wisp {

namespace {
constexpr int32_t kMaxTokenLength = 4096;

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
}  // namespace

const char* switch_spelling(SwitchRole role) {
    static const char* const spellings[] = {
#define WISP_SWITCH_SPELLING(role, spelling, tokens) spelling,
        WISP_SWITCHES(WISP_SWITCH_SPELLING)
#undef WISP_SWITCH_SPELLING
    };
    return spellings[role];
}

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
                if (tail[i + 1] == u'"') {  // doubled: a literal quote inside quotes, an empty stretch outside
                    if (quoted) token.push_back(u'"');
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                openedAt = quoted ? token.length() : -1;
                ++i;
                continue;
            }
            token.push_back(c);
            ++i;
        }
        if (quoted && openedAt >= 0) token.insert(openedAt, u"\"", 1);  // a quote left open stays
        tokens.push_back(token);
        if (token.length() >= kMaxTokenLength) break;
    }
    return tokens;
}

void parse_command_line(StartupState& state, const WString& tail, bool carriesCompiledScript) {
    std::vector<WString> tokens = split_command_line(tail);
    state.commandLineTail = tail;
    size_t next = 0;
    auto take = [&](const char* spelling) {
        if (next < tokens.size() && same_ignoring_case(tokens[next], spelling)) { ++next; return true; }
        return false;
    };
    auto argument = [&]() { return next < tokens.size() ? tokens[next++] : WString(); };

    bool scriptSwitch = false;
    if (take(switch_spelling(switch_console_errors))) state.consoleErrors = true;
    if (take(switch_spelling(switch_debug_echo))) state.debugEcho = true;
    if (take(switch_spelling(switch_console_utf8))) state.consoleUtf8 = true;
    if (take(switch_spelling(switch_inspect))) {
        state.inspect = true;
        state.inspectPointer = take(kInspectPointerWord);
        if (state.inspectPointer && next < tokens.size()) state.inspectReports = text_to_int32(tokens[next].c_str(), tokens[next].length());
        return;
    }
    if (take(switch_spelling(switch_inline_script))) {
        state.noTrayIcon = true;
        state.launchMode = carriesCompiledScript ? LAUNCH_REFUSE : LAUNCH_INLINE_TEXT;
        state.scriptPath = platform::executable_path();
        state.inlineScriptText = argument();
        scriptSwitch = true;
    }
    if (take(switch_spelling(switch_script_file))) {
        state.launchMode = carriesCompiledScript ? LAUNCH_REFUSE : LAUNCH_NAMED_FILE;
        state.scriptPath = argument();
        scriptSwitch = true;
    }
    // A plain interpreter takes its script from the first remaining token; one that carries a
    // compiled script runs it, and every token is the script's.
    if (!scriptSwitch && !carriesCompiledScript) {
        state.launchMode = LAUNCH_NAMED_FILE;
        state.scriptPath = WString();
    }
    if (!scriptSwitch && carriesCompiledScript) state.scriptPath = platform::executable_path();
    if (state.scriptPath.empty()) state.scriptPath = argument();
    state.scriptArguments.assign(tokens.begin() + long(next), tokens.end());
}

}  // namespace wisp
