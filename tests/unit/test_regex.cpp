// Tests of the pattern layer: match iteration, positions, errors and the match limit.
#include <gtest/gtest.h>

#include "builtins/regex/pattern.h"
#include "text_builtin_fixture.h"

namespace wisp {
namespace {

WString w(const char16_t* s) { return WString(s); }

// Every match text of a global walk over the subject.
std::vector<std::u16string> all_matches(const char16_t* pattern, const WString& subject) {
    RegexMatcher m;
    EXPECT_TRUE(m.compile(w(pattern)));
    m.set_subject(subject);
    std::vector<std::u16string> out;
    // A -1 marks the half of a position that is not known yet; the matcher works it out when
    // needed.
    TextPosition pos{0, -1};
    // The guard stops the walk after 100 matches, so a matcher that failed to move past an empty
    // match would give a wrong list instead of hanging the test.
    for (int guard = 0; guard < 100 && m.next_match(pos, true) > 0; ++guard)
        out.emplace_back(m.group_text(0).view());
    return out;
}

// A walk tries the end of the subject too: x* on "abc" matches empty at 0, 1, 2 and 3. On "baac",
// a* gives an empty match before b, then "aa", then empty matches before c and at the end.
TEST(Pattern, EmptyMatchesAdvanceAndEnd) {
    using V = std::vector<std::u16string>;
    EXPECT_EQ(all_matches(u"x*", w(u"abc")), (V{u"", u"", u"", u""}));
    EXPECT_EQ(all_matches(u"a*", w(u"baac")), (V{u"", u"aa", u"", u""}));
    EXPECT_EQ(all_matches(u"", w(u"")), (V{u""}));
    // An empty match never splits a surrogate pair.
    EXPECT_EQ(all_matches(u"", w(u"\U0001F600")), (V{u"", u""}));
}

TEST(Pattern, PositionsCountSurrogatePairsAsOneCharacter) {
    RegexMatcher m;
    ASSERT_TRUE(m.compile(w(u"b")));
    m.set_subject(w(u"\U0001F600ab\U0001F600b"));
    TextPosition pos{0, -1};
    ASSERT_EQ(m.next_match(pos, false), 1);
    // next_match brings the unit offset up to date, and resolve fills in the character count from
    // it, so it must run before chars is read.
    m.resolve(pos);
    // The position is the end of the match: the pair takes two units, then a and b one each, which
    // gives 4 units but 3 characters.
    EXPECT_EQ(pos.units, 4);
    EXPECT_EQ(pos.chars, 3);
    ASSERT_EQ(m.next_match(pos, false), 1);
    m.resolve(pos);
    EXPECT_EQ(pos.chars, 5);
    // Starting from a character position.
    TextPosition from{4, -1};
    ASSERT_EQ(m.next_match(from, false), 1);
    // Character 4 is the last b, which sits at unit 6 behind two pairs, so the match ends at unit
    // 7.
    EXPECT_EQ(from.units, 7);
    TextPosition beyond{9, -1};
    // A start past the end of the subject is simply no match.
    EXPECT_EQ(m.next_match(beyond, false), 0);
}

TEST(Pattern, GroupsAndUnsetGroups) {
    RegexMatcher m;
    ASSERT_TRUE(m.compile(w(u"(a)|(b)(c)?")));
    EXPECT_EQ(m.group_count(), 3);
    m.set_subject(w(u"b"));
    TextPosition pos{0, 0};
    EXPECT_EQ(m.next_match(pos, false), 3);  // the highest group that took part is 2
    EXPECT_EQ(m.group_text(1), w(u""));
    EXPECT_EQ(m.group_text(2), w(u"b"));
    EXPECT_EQ(m.group_text(3), w(u""));
    // The position already stands behind the only b, so there is no further match to collect
    // groups from.
    auto groups = m.all_groups(pos);
    EXPECT_TRUE(groups.empty());
}

// A high surrogate alone is not valid UTF-16, yet the dot must match it, and the match text must
// return the original unit rather than a replacement character.
TEST(Pattern, LoneSurrogatesMatchButKeepTheirText) {
    WString subject(u"a\xD800z", 3);
    RegexMatcher m;
    ASSERT_TRUE(m.compile(w(u"a.z")));
    m.set_subject(subject);
    TextPosition pos{0, 0};
    ASSERT_EQ(m.next_match(pos, false), 1);
    EXPECT_EQ(m.group_text(0), subject);
}

TEST(Pattern, CompileErrorPositionInCharacters) {
    RegexMatcher m;
    EXPECT_FALSE(m.compile(w(u"abcd)")));
    // The position is the zero-based place of the stray parenthesis. In the next pattern the pair
    // counts as one character, so the error at its end is at 2 and not at 3.
    EXPECT_EQ(m.error_position(), 4);
    EXPECT_FALSE(m.compiled());
    EXPECT_FALSE(m.compile(w(u"\U0001F600(")));
    EXPECT_EQ(m.error_position(), 2);
    EXPECT_TRUE(m.compile(w(u"ok")));
    // A successful compile clears the position that the failed one left.
    EXPECT_EQ(m.error_position(), -1);
}

// Both matchers compile the same text with different flags, so a cache that looked at the text
// alone would hand one of them the wrong pattern.
TEST(Pattern, CachedPatternsKeepTheirFlags) {
    RegexMatcher a, b;
    ASSERT_TRUE(a.compile(w(u"abc")));
    ASSERT_TRUE(b.compile(w(u"abc"), kPatternCaseless));
    a.set_subject(w(u"ABC"));
    b.set_subject(w(u"ABC"));
    EXPECT_FALSE(a.match_anywhere());
    EXPECT_TRUE(b.match_anywhere());
    // More distinct patterns than the cache holds, then the first again.
    for (int i = 0; i < 40; ++i) {
        RegexMatcher t;
        ASSERT_TRUE(t.compile(w(u"p") + from_ascii(std::to_string(i))));
    }
    // The 40 patterns in between may have pushed this one out, so compiling it again must work
    // whether or not it is still cached.
    EXPECT_TRUE(a.compile(w(u"abc")));
    a.set_subject(w(u"xabc"));
    EXPECT_TRUE(a.match_anywhere());
}

// The ways to split 60 letters into ones and twos grow like the Fibonacci numbers, and the final
// "!" makes each split fail, so the search runs into the limit.
TEST(Pattern, CatastrophicBacktrackingStopsAtTheLimit) {
    RegexMatcher m;
    ASSERT_TRUE(m.compile(w(u"(a|aa)+(a|aa)+$")));
    m.set_subject(from_ascii(std::string(60, 'a') + "!"));
    EXPECT_FALSE(m.match_anywhere());
    EXPECT_TRUE(m.limit_exceeded());
    m.set_subject(w(u"aaa"));
    EXPECT_TRUE(m.match_anywhere());
    // The flag describes the latest match only, so the same matcher can be used again after
    // hitting the limit.
    EXPECT_FALSE(m.limit_exceeded());
}

using testing::arg;
using testing::call;
using testing::run_cases;
using testing::show;

constexpr BuiltinRole kMatch = BuiltinRole::regex_match;
constexpr BuiltinRole kReplace = BuiltinRole::regex_substitute;

TEST(RegexMatch, Modes) {
    // After the expected result come the error and the extended value, which on a match is the
    // 1-based character position behind it: b in "abc" ends at 2, giving 3. Without a match, modes
    // 2 to 4 return 1 and mode 1 returns 0, all with error 1. A negative start is read as the
    // beginning, while a start past the end is no match. A trailing group that took no part is
    // left out.
    run_cases({
        {kMatch, {arg("abc"), arg("b")}, "#1"},
        {kMatch, {arg("abc"), arg("z")}, "#0"},
        {kMatch, {arg("abc"), arg("z"), arg(9)}, "#0"},
        {kMatch, {arg("abc"), arg("z"), arg(1)}, "#0", 1},
        {kMatch, {arg("abc"), arg("z"), arg(2)}, "#1", 1},
        {kMatch, {arg("abc"), arg("z"), arg(3)}, "#1", 1},
        {kMatch, {arg("abc"), arg("z"), arg(4)}, "#1", 1},
        {kMatch, {arg("abc"), arg("b"), arg(1)}, "[b]", 0, "#3"},
        {kMatch, {arg("ab"), arg("(a)(x)?"), arg(1)}, "[a]", 0, "#2"},
        {kMatch, {arg("a1b2"), arg("([a-z])(\\d)"), arg(1)}, "[a|1]", 0, "#3"},
        {kMatch, {arg("a1b2"), arg("([a-z])(\\d)"), arg(2)}, "[a1|a|1]", 0, "#3"},
        {kMatch, {arg("a1b2"), arg("[a-z]\\d"), arg(2)}, "[a1]", 0, "#3"},
        {kMatch, {arg("a1b2"), arg("([a-z])(\\d)"), arg(3)}, "[a|1|b|2]"},
        {kMatch, {arg("a1b2"), arg("[a-z]\\d"), arg(3)}, "[a1|b2]"},
        {kMatch, {arg("a1b2"), arg("([a-z])(\\d)"), arg(4)}, "[[a1|a|1]|[b2|b|2]]"},
        {kMatch, {arg("abc"), arg("x*"), arg(3)}, "[|||]"},
        {kMatch, {arg("abcabc"), arg("abc"), arg(1), arg(3)}, "[abc]", 0, "#7"},
        {kMatch, {arg("abcabc"), arg("abc"), arg(3), arg(2)}, "[abc]"},
        {kMatch, {arg("abc"), arg("a"), arg(1), arg(-5)}, "[a]", 0, "#2"},
        {kMatch, {arg("abc"), arg("a"), arg(1), arg(9)}, "#0", 1},
        {kMatch, {arg("abc"), arg("$"), arg(1), arg(4)}, "[]", 0, "#4"},
        {kMatch, {arg("\xF0\x9F\x98\x80" "ab"), arg("a"), arg(1)}, "[a]", 0, "#3"},
        {kMatch, {arg("ABC"), arg("(?i)b"), arg(1)}, "[B]", 0, "#3"},
        // syntax errors: error 2 and the 1-based position
        {kMatch, {arg("abc"), arg("abcd)")}, "#0", 2, "#5"},
        {kMatch, {arg("abc"), arg("("), arg(3)}, "#0", 2, "#2"},
    });
}

TEST(RegexReplace, ExpansionAndCounts) {
    // The extended value counts expanded group references, or 1 for a match whose replacement has
    // none: <$1$1> over two matches gives 4, and plain b over "aaa" gives 3. A reference to a
    // missing group expands to nothing but still counts. Malformed references stay as text, and a
    // backslash makes the next character literal. A pattern that does not compile returns the
    // subject unchanged.
    run_cases({
        {kReplace, {arg("ab"), arg("(a)(b)"), arg("$2$1")}, "ba", 0, "#2"},
        {kReplace, {arg("ab"), arg("(a)(b)"), arg("\\2\\1")}, "ba", 0, "#2"},
        {kReplace, {arg("ab"), arg("(a)(b)"), arg("${2}-${1}")}, "b-a", 0, "#2"},
        {kReplace, {arg("a"), arg("a"), arg("\\n")}, "n", 0, "#1"},
        {kReplace, {arg("a"), arg("a"), arg("\\\\|\\$1|x\\")}, "\\|$1|x", 0, "#1"},
        {kReplace, {arg("a"), arg("(a)"), arg("$x${1|${}")}, "$x${1|${}", 0, "#1"},
        {kReplace, {arg("a"), arg("(a)"), arg("[$9][$01][$1$1$1]")}, "[][a][aaa]", 0, "#5"},
        {kReplace, {arg("abab"), arg("(a)"), arg("<$1$1>")}, "<aa>b<aa>b", 0, "#4"},
        {kReplace, {arg("aaa"), arg("a"), arg("b"), arg(2)}, "bba", 0, "#2"},
        {kReplace, {arg("aaa"), arg("a"), arg("b"), arg(-1)}, "bbb", 0, "#3"},
        {kReplace, {arg("abc"), arg("x*"), arg("-")}, "-a-b-c-", 0, "#4"},
        {kReplace, {arg("abc"), arg("z"), arg("-")}, "abc", 0, "#0"},
        {kReplace, {arg(""), arg("x*"), arg("-")}, ""},
        {kReplace, {arg("abc"), arg("a(")}, "abc", 2, "#3"},
    });
}

TEST(RegexMatch, MatchLimitIsReportedAsError3) {
    std::string subject(40, 'a');
    // The last character keeps $ from matching after the letters, which forces the search through
    // their splits.
    subject += '!';
    auto bad = call(kMatch, {arg(subject.c_str()), arg("(a|aa)+(a|aa)+$")});
    // The result looks like an ordinary failure to match, so only error 3 tells the two apart.
    EXPECT_EQ(show(bad.result), "#0");
    EXPECT_EQ(bad.out.error, 3);
    auto replaced = call(kReplace, {arg(subject.c_str()), arg("(a|aa)+(a|aa)+$"), arg("x")});
    // Hitting the limit returns the whole subject unchanged rather than a partly replaced text.
    EXPECT_EQ(to_utf8(replaced.result.text()), subject);
    EXPECT_EQ(replaced.out.error, 3);
}

}  // namespace
}  // namespace wisp
