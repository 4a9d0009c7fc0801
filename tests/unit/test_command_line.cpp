// The command-line splitter and the switches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/startup.h"

namespace wisp {
namespace {

// Feeds command-line tails to the splitter and to the switch parser and compares the results as
// UTF-8 strings. split covers quoting and token length on its own, while parse fills a fresh
// StartupState, showing how switches, the script's path and the script's arguments share out the
// tokens. Its compiled flag selects the rules for a compiled script, where an unknown switch is
// left to the script.
std::vector<std::string> split(const char* tail) {
    std::vector<std::string> out;
    for (const WString& token : split_command_line(from_utf8(tail))) out.push_back(to_utf8(token));
    return out;
}

// Quotes may open and close inside a token and are dropped, so a"b c"d gives ab cd. A doubled
// quote inside quotes stands for one quote character, but outside them it is an empty quoted part:
// x""y gives xy, and "" alone still makes an empty token. A quote that is never closed stays in
// the token, which then takes the rest of the tail, blanks included.
TEST(CommandLine, Splitting) {
    struct Case {
        const char* tail;
        std::vector<std::string> tokens;
    } cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"  lead   trail  ", {"lead", "trail"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"a \"\" b", {"a", "", "b"}},
        {"\"\"", {""}},
        {"x\"\"y", {"xy"}},
        {"\"open end", {"\"open end"}},
        {"ab\"cd ef", {"ab\"cd ef"}},
    };
    for (const Case& c : cases) EXPECT_EQ(split(c.tail), c.tokens) << "tail: " << c.tail;
}

TEST(CommandLine, TokenStopsAt4096Characters) {
    std::string tail(5000, 'x');
    tail += " next";
    std::vector<std::string> tokens = split(tail.c_str());
    // The 5000 characters are cut to 4096 and splitting ends there: neither the other 904 nor
    // "next" comes back as a token.
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].size(), 4096u);
}

struct Parsed {
    StartupState state;
    std::vector<std::string> args;
};

Parsed parse(const char* tail, bool compiled = false) {
    Parsed p;
    parse_command_line(p.state, from_utf8(tail), compiled);
    for (const WString& a : p.state.scriptArguments) p.args.push_back(to_utf8(a));
    return p;
}

TEST(CommandLine, Switches) {
    Parsed p = parse("/CONSOLE /echo s.wsp one \"two three\"");
    EXPECT_TRUE(p.state.consoleErrors);
    EXPECT_TRUE(p.state.debugEcho);
    EXPECT_EQ(to_utf8(p.state.scriptPath), "s.wsp");
    EXPECT_EQ(p.args, (std::vector<std::string>{"one", "two three"}));
    // The tail is kept as it was passed, with its quotes and the switches already consumed.
    EXPECT_EQ(to_utf8(p.state.commandLineTail), "/CONSOLE /echo s.wsp one \"two three\"");

    // Any order before the script; the check switch implies console reports.
    Parsed late = parse("/trace /echo /Check /console s.wsp");
    EXPECT_TRUE(late.state.debugEcho && late.state.consoleErrors && late.state.checkOnly && late.state.traceLines);
    EXPECT_EQ(to_utf8(late.state.scriptPath), "s.wsp");
    EXPECT_TRUE(late.args.empty());
    EXPECT_TRUE(parse("/check s.wsp").state.consoleErrors);

    // A repeated or mistyped switch in the script's place is no path; a path is.
    for (const char* tail : {"/echo /echo s.wsp", "/consle s.wsp", "/file \"\" /trace s.wsp"}) {
        // In the third tail the empty name after /file leaves the script's place open, so /trace
        // lands in it and counts as misplaced. In each case the token that follows becomes an
        // argument and not the script.
        Parsed bad = parse(tail);
        EXPECT_TRUE(bad.state.scriptPath.empty()) << tail;
        EXPECT_FALSE(bad.state.misplacedSwitch.empty()) << tail;
        EXPECT_EQ(bad.args, (std::vector<std::string>{"s.wsp"})) << tail;
    }
    EXPECT_EQ(to_utf8(parse("/tmp/s.wsp").state.scriptPath), "/tmp/s.wsp");
    EXPECT_TRUE(parse("/x", true).state.misplacedSwitch.empty());  // a compiled script's own argument

    // /utf8 before the script, in any place among the switches; after it, an argument.
    Parsed utf8 = parse("/console /UTF8 s.wsp /utf8");
    EXPECT_TRUE(utf8.state.consoleUtf8);
    EXPECT_EQ(to_utf8(utf8.state.scriptPath), "s.wsp");
    EXPECT_EQ(utf8.args, (std::vector<std::string>{"/utf8"}));
    EXPECT_TRUE(parse("/utf8 /echo s.wsp").state.debugEcho);

    // After the script file switch, /console is a script argument.
    Parsed after = parse("/file s.wsp /console");
    EXPECT_FALSE(after.state.consoleErrors);
    EXPECT_EQ(after.state.launchMode, LAUNCH_NAMED_FILE);
    EXPECT_EQ(after.args, (std::vector<std::string>{"/console"}));
}

TEST(CommandLine, ScriptPathAndArguments) {
    Parsed none = parse("");
    EXPECT_TRUE(none.state.scriptPath.empty());
    EXPECT_TRUE(none.args.empty());

    // An empty name after /file is skipped and the next token becomes the script, whereas an empty
    // token after the script is kept as an argument.
    Parsed emptyFile = parse("/file \"\" real.wsp x");
    EXPECT_EQ(to_utf8(emptyFile.state.scriptPath), "real.wsp");
    EXPECT_EQ(emptyFile.args, (std::vector<std::string>{"x"}));

    Parsed emptyArg = parse("s.wsp \"\" \"a\"\"b\"");
    EXPECT_EQ(emptyArg.args, (std::vector<std::string>{"", "a\"b"}));
}

TEST(CommandLine, InlineScriptAndRefusal) {
    Parsed code = parse("/console /code \"Print(1)\" arg");
    EXPECT_EQ(code.state.launchMode, LAUNCH_INLINE_TEXT);
    EXPECT_TRUE(code.state.noTrayIcon);
    EXPECT_EQ(to_utf8(code.state.inlineScriptText), "Print(1)");
    EXPECT_EQ(code.args, (std::vector<std::string>{"arg"}));

    // A compiled script refuses the switches that would run other code; a plain argument leaves it
    // running its embedded script.
    EXPECT_EQ(parse("/file s.wsp", true).state.launchMode, LAUNCH_REFUSE);
    EXPECT_EQ(parse("/code x", true).state.launchMode, LAUNCH_REFUSE);
    EXPECT_EQ(parse("arg", true).state.launchMode, LAUNCH_EMBEDDED);
}

}  // namespace
}  // namespace wisp
