// String built-ins called directly: results, error and extended values, and buffer sharing.
#include <gtest/gtest.h>

#include "text_builtin_fixture.h"

namespace wisp {
namespace {

using testing::arg;
using testing::call;
using testing::run_cases;
using testing::show;
using R = BuiltinRole;

// Calls the text and byte-block built-ins by role, without a script, and compares each result in
// printed form. A row for run_cases holds the role, the arguments and the expected print, followed
// where it matters by the expected error and extended values. In that print # marks a number,
// square brackets enclose an array with | between its elements, and 0x starts a byte block. Where
// the print can't show the point, such as a length, a type or a shared buffer, a test uses call()
// and inspects the result itself.
Variant list(std::vector<Variant> items) {
    Variant v;
    // The block belongs to v, so writing through b fills the variant that is returned.
    ArrayBlock& b = make_list(v, int32_t(items.size()));
    for (size_t i = 0; i < items.size(); ++i) b.element(int32_t(i)) = items[i];
    return v;
}

Variant bytes(std::vector<uint8_t> b) {
    Variant v;
    // For an empty vector data() may be null, so set_binary must accept a null pointer together
    // with size 0; the decoding test passes such a block.
    v.set_binary(b.data(), uint32_t(b.size()));
    return v;
}

// Positions count from 1, and counts beyond the end are cut to the text. A negative count gives
// nothing for the left and right parts, drops nothing in string_drop_left, and means "to the end"
// for the middle part, where 0 gives an empty text. A middle start of 0 or past the end gives an
// empty text, and INT32_MIN checks that the range arithmetic doesn't wrap. Lengths are in UTF-16
// units, so "a" plus U+1F600, a surrogate pair, counts 3.
TEST(StringBuiltins, Substrings) {
    run_cases({
        {R::string_left_part, {arg("abc"), arg(2)}, "ab"},
        {R::string_left_part, {arg("abc"), arg(-1)}, ""},
        {R::string_left_part, {arg("abc"), arg(9)}, "abc"},
        {R::string_right_part, {arg("abc"), arg(2)}, "bc"},
        {R::string_right_part, {arg("abc"), arg(-1)}, ""},
        {R::string_right_part, {arg("abc"), arg(9)}, "abc"},
        {R::string_middle_part, {arg("abc"), arg(2)}, "bc"},
        {R::string_middle_part, {arg("abc"), arg(0)}, ""},
        {R::string_middle_part, {arg("abc"), arg(4)}, ""},
        {R::string_middle_part, {arg("abc"), arg(5)}, ""},
        {R::string_middle_part, {arg("abcdef"), arg(2), arg(3)}, "bcd"},
        {R::string_middle_part, {arg("abc"), arg(2), arg(-5)}, "bc"},
        {R::string_middle_part, {arg("abc"), arg(2), arg(0)}, ""},
        {R::string_middle_part, {arg("abc"), arg("2"), arg(9)}, "bc"},
        {R::string_middle_part, {arg("abc"), arg(INT32_MIN), arg(2)}, ""},
        {R::string_drop_left, {arg("abc"), arg(1)}, "bc"},
        {R::string_drop_left, {arg("abc"), arg(-2)}, "abc"},
        {R::string_drop_left, {arg("abc"), arg(9)}, ""},
        {R::string_drop_right, {arg("abc"), arg(1)}, "ab"},
        {R::string_drop_right, {arg("abc"), arg(9)}, ""},
        {R::string_char_count, {arg(u"a\U0001F600")}, "#3"},
        {R::string_char_count, {arg(-12)}, "#3"},
        {R::value_as_text, {arg(12)}, "12"},
    });
}

// The arguments after the two texts are case mode, occurrence, start and count. The result is a
// position from 1, or 0 if nothing was found. An occurrence, start or count of 0 is error 1, while
// an empty text or search text is simply not found.
TEST(StringBuiltins, FindPosition) {
    // From the right, start 4 with count 3 covers units 4, 3 and 2 of "abcb", so the "a" at 1 is
    // found only with count 4. "cb" fills units 3 and 4 and is therefore missed with start 3. A
    // start past the end finds nothing from the left, but from the right it means the end of the
    // text: start 9 finds the "b" at 4.
    run_cases({
        {R::string_find_position, {arg("abcb"), arg("b")}, "#2"},
        {R::string_find_position, {arg("abcb"), arg("b"), arg(0), arg(-1)}, "#4"},
        {R::string_find_position, {arg("abcb"), arg("b"), arg(0), arg(2), arg(3)}, "#0"},
        {R::string_find_position, {arg("abcb"), arg("b"), arg(0), arg(0)}, "#0", 1},
        {R::string_find_position, {arg("abcb"), arg("b"), arg(0), arg(1), arg(0)}, "#0", 1},
        {R::string_find_position, {arg("abcb"), arg("b"), arg(0), arg(1), arg(1), arg(0)}, "#0", 1},
        {R::string_find_position, {arg("abcb"), arg("")}, "#0"},
        {R::string_find_position, {arg(""), arg("a")}, "#0"},
        // modes: locale, exact, A-Z folding, English
        {R::string_find_position, {arg("ABC"), arg("b")}, "#2"},
        {R::string_find_position, {arg("ABC"), arg("b"), arg(1)}, "#0"},
        {R::string_find_position, {arg("ABC"), arg("b"), arg(2)}, "#2"},
        {R::string_find_position, {arg("ABC"), arg("b"), arg(3)}, "#2"},
        {R::string_find_position, {arg("ABC"), arg("b"), arg(7)}, "#2"},
        // matches do not overlap
        {R::string_find_position, {arg("aaaa"), arg("aa"), arg(0), arg(2)}, "#3"},
        {R::string_find_position, {arg("aaaa"), arg("aa"), arg(0), arg(3)}, "#0"},
        {R::string_find_position, {arg("aaaa"), arg("aa"), arg(0), arg(-2)}, "#1"},
        // start and count bound the range the match must lie in
        {R::string_find_position, {arg("abcabc"), arg("a"), arg(0), arg(1), arg(2)}, "#4"},
        {R::string_find_position, {arg("abcabc"), arg("c"), arg(0), arg(1), arg(1), arg(2)}, "#0"},
        {R::string_find_position, {arg("abcabc"), arg("c"), arg(0), arg(1), arg(1), arg(3)}, "#3"},
        {R::string_find_position, {arg("abcabc"), arg("a"), arg(0), arg(1), arg(7)}, "#0"},
        // right to left: a start inside the text is the last unit a match may cover
        {R::string_find_position, {arg("abcb"), arg("b"), arg(0), arg(-1), arg(3)}, "#2"},
        {R::string_find_position, {arg("abcb"), arg("cb"), arg(0), arg(-1), arg(4)}, "#3"},
        {R::string_find_position, {arg("abcb"), arg("cb"), arg(0), arg(-1), arg(3)}, "#0"},
        {R::string_find_position, {arg("abcb"), arg("b"), arg(0), arg(-1), arg(9)}, "#4"},
        {R::string_find_position, {arg("abcabc"), arg("abc"), arg(0), arg(-2)}, "#1"},
        {R::string_find_position, {arg("abcb"), arg("a"), arg(0), arg(-1), arg(4), arg(3)}, "#0"},
        {R::string_find_position, {arg("abcb"), arg("a"), arg(0), arg(-1), arg(4), arg(4)}, "#1"},
        {R::string_find_position, {arg("ab"), arg("abc"), arg(0), arg(-1)}, "#0"},
    });
}

// The fourth argument limits the replacements: n takes the first n matches, -n the last n, and a
// limit beyond the matches takes them all. The extended value is the number replaced. "banana" has
// its "a" at 2, 4 and 6, so -2 changes the last two and gives "banxynxy".
TEST(StringBuiltins, Substitute) {
    // With a numeric search text the replacement overwrites units and the length stays the same:
    // at 3, "XY" just fits into "abcd", while at 4 it would run past the end and gives error 1.
    // The type decides, not the look: the string "2" is searched for as text and not found.
    run_cases({
        {R::string_substitute, {arg("banana"), arg("a"), arg("xy")}, "bxynxynxy", 0, "#3"},
        {R::string_substitute, {arg("banana"), arg("a"), arg("xy"), arg(1)}, "bxynana", 0, "#1"},
        {R::string_substitute, {arg("banana"), arg("a"), arg("xy"), arg(-1)}, "bananxy", 0, "#1"},
        {R::string_substitute, {arg("banana"), arg("a"), arg("xy"), arg(-2)}, "banxynxy", 0, "#2"},
        {R::string_substitute, {arg("banana"), arg("a"), arg("xy"), arg(-9)}, "bxynxynxy", 0, "#3"},
        {R::string_substitute, {arg("banana"), arg("an"), arg("")}, "ba", 0, "#2"},
        {R::string_substitute, {arg("aaa"), arg("aa"), arg("b")}, "ba", 0, "#1"},
        {R::string_substitute, {arg("Banana"), arg("b"), arg("x")}, "xanana", 0, "#1"},
        {R::string_substitute, {arg("Banana"), arg("b"), arg("x"), arg(0), arg(1)}, "Banana", 0, "#0"},
        {R::string_substitute, {arg("abc"), arg(""), arg("x")}, "", 1},
        // a number as the search text is a position to overwrite at
        {R::string_substitute, {arg("abcd"), arg(2), arg("XY")}, "aXYd", 0, "#1"},
        {R::string_substitute, {arg("abcd"), arg(3.0), arg("XY")}, "abXY", 0, "#1"},
        {R::string_substitute, {arg("abcd"), arg(4), arg("XY")}, "", 1},
        {R::string_substitute, {arg("abcd"), arg(0), arg("XY")}, "", 1},
        {R::string_substitute, {arg("abcd"), arg("2"), arg("XY")}, "abcd", 0, "#0"},
    });
}

// Results past a batch of matches, counts ending on either side of one, and both search modes.
TEST(StringBuiltins, SubstituteManyMatches) {
    auto times = [](const char* piece, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += piece;
        return s;
    };
    // 150 pairs are 300 units with 150 matches of "b", more than any limit used below.
    const std::string ab = times("ab", 150);
    // With limit -129 the first 150 - 129 = 21 pairs stay as they are; with 65 the last 85 do. The
    // rows ending in 1 search exactly, the others ignore case, so U+00E1 matches both accented
    // letters by default and U+00C1 only itself in exact mode. In "abcab" the second "ab" looks
    // like the start of "abc" but the text ends first, so it must be left alone.
    run_cases({
        {R::string_substitute, {arg(ab.c_str()), arg("b"), arg("xyz")}, times("axyz", 150), 0, "#150"},
        {R::string_substitute, {arg(ab.c_str()), arg("B"), arg("")}, times("a", 150), 0, "#150"},
        {R::string_substitute, {arg(ab.c_str()), arg("b"), arg("xyz"), arg(64)}, times("axyz", 64) + times("ab", 86), 0, "#64"},
        {R::string_substitute, {arg(ab.c_str()), arg("b"), arg("xyz"), arg(65), arg(1)}, times("axyz", 65) + times("ab", 85), 0, "#65"},
        {R::string_substitute, {arg(ab.c_str()), arg("b"), arg("xyz"), arg(-129)}, times("ab", 21) + times("axyz", 129), 0, "#129"},
        {R::string_substitute, {arg(ab.c_str()), arg("b"), arg("xyz"), arg(0), arg(1)}, times("axyz", 150), 0, "#150"},
        {R::string_substitute, {arg(ab.c_str()), arg("b"), arg("xyz"), arg(-129), arg(1)}, times("ab", 21) + times("axyz", 129), 0, "#129"},
        {R::string_substitute, {arg(ab.c_str()), arg("ab"), arg("")}, "", 0, "#150"},
        {R::string_substitute, {arg("aaaaa"), arg("aa"), arg("b"), arg(0), arg(1)}, "bba", 0, "#2"},
        {R::string_substitute, {arg("abcab"), arg("abc"), arg("X"), arg(0), arg(1)}, "Xab", 0, "#1"},
        {R::string_substitute, {arg("ab"), arg("abc"), arg("X"), arg(0), arg(1)}, "ab", 0, "#0"},
        {R::string_substitute, {arg(u"a\u00E1A\u00C1"), arg(u"\u00E1"), arg("-")}, "a-A-", 0, "#2"},
        {R::string_substitute, {arg(u"a\u00E1A\u00C1"), arg(u"\u00C1"), arg("-"), arg(0), arg(1)}, "a\u00E1A-", 0, "#1"},
    });
}

// Case mapping after the first unit above 0x7F still maps the ASCII units.
TEST(StringBuiltins, CaseOfMixedTexts) {
    // The first row has ASCII letters on both sides of the accented one. The second starts with
    // the accented letter, so no ASCII run comes before it. The accented letters change case too.
    run_cases({
        {R::string_to_upper, {arg(u"ab\u00E9cd")}, "AB\u00C9CD"},
        {R::string_to_lower, {arg(u"\u00C9AB")}, "\u00E9ab"},
    });
}

// By default every unit of the delimiter separates and element 0 holds the number of fields. Flag
// 1 takes the delimiter as a whole, matching case exactly, and flag 2 leaves the count out.
// Neighbouring, leading and trailing delimiters produce empty fields. If no delimiter occurs, the
// whole text is the one field and the error is 1. An empty delimiter splits into single units,
// none for an empty text.
TEST(StringBuiltins, Split) {
    // Flag 4 on its own gives error 2 and the unsplit text for "a,b"; together with 2, as 6, it
    // splits normally.
    run_cases({
        {R::string_split_delimited, {arg("a,,b"), arg(",")}, "[#3|a||b]"},
        {R::string_split_delimited, {arg(",a,"), arg(",")}, "[#3||a|]"},
        {R::string_split_delimited, {arg("abc"), arg(",")}, "[#1|abc]", 1},
        {R::string_split_delimited, {arg(""), arg(",")}, "[#1|]", 1},
        {R::string_split_delimited, {arg("a,,b"), arg(","), arg(2)}, "[a||b]"},
        {R::string_split_delimited, {arg("a;b,c"), arg(";,")}, "[#3|a|b|c]"},
        {R::string_split_delimited, {arg("a<>b<>"), arg("<>"), arg(1)}, "[#3|a|b|]"},
        {R::string_split_delimited, {arg("aXbxc"), arg("x"), arg(1)}, "[#2|aXb|c]"},
        {R::string_split_delimited, {arg("a<b"), arg("<>"), arg(1)}, "[#1|a<b]", 1},
        {R::string_split_delimited, {arg("abc"), arg("")}, "[#3|a|b|c]"},
        {R::string_split_delimited, {arg(""), arg("")}, "[#0]"},
        {R::string_split_delimited, {arg(""), arg(""), arg(2)}, "[]"},
        {R::string_split_delimited, {arg("a,b"), arg(","), arg(4)}, "[#1|a,b]", 2},
        {R::string_split_delimited, {arg("a,b"), arg(","), arg(6)}, "[a|b]"},
    });
}

// The flags add up: 1 strips the front, 2 the end, and 4 turns each inner run of whitespace into
// one blank, even a run of tabs and blanks. 8 alone removes all whitespace, but in 9 only the 1
// takes effect, so " a b " keeps its inner and last blank.
TEST(StringBuiltins, StripAndLineEnds) {
    // string_lf_to_crlf puts a CR before each LF without looking at what is already there, so
    // "\r\n" becomes "\r\r\n". string_remove_cr also drops a CR that no LF follows.
    run_cases({
        {R::string_strip_whitespace, {arg("  a  b  "), arg(3)}, "a  b"},
        {R::string_strip_whitespace, {arg("  a  b  "), arg(1)}, "a  b  "},
        {R::string_strip_whitespace, {arg("  a  b  "), arg(2)}, "  a  b"},
        {R::string_strip_whitespace, {arg("a   b"), arg(4)}, "a b"},
        {R::string_strip_whitespace, {arg("\t a \t b \n"), arg(7)}, "a b"},
        {R::string_strip_whitespace, {arg(" a\tb \r"), arg(8)}, "ab"},
        {R::string_strip_whitespace, {arg(" a b "), arg(9)}, "a b "},
        {R::string_strip_whitespace, {arg(" a "), arg(0)}, " a "},
        {R::string_lf_to_crlf, {arg("a\nb\r\n")}, "a\r\nb\r\r\n"},
        {R::string_remove_cr, {arg("\ra\r\nb\r")}, "a\nb"},
        {R::string_to_lower, {arg("AbC1")}, "abc1"},
        {R::string_to_upper, {arg("AbC1")}, "ABC1"},
    });
}

// One unit outside the class makes the answer 0. The empty text gives 0 as well where it is tried,
// although it contains no such unit. Digits have no case, so "ab1" is not all lower, and the x of
// "0x1" is no hex digit. 0x7F is the last unit that counts as ASCII.
TEST(StringBuiltins, TestsOfEveryCodeUnit) {
    run_cases({
        {R::string_all_letters, {arg("abC")}, "#1"},
        {R::string_all_letters, {arg("ab1")}, "#0"},
        {R::string_all_letters, {arg("")}, "#0"},
        {R::string_all_letters_digits, {arg("ab1")}, "#1"},
        {R::string_all_letters_digits, {arg("ab_")}, "#0"},
        {R::string_all_ascii, {arg("a~\x7F")}, "#1"},
        {R::string_all_ascii, {arg("a\xC3\xA9")}, "#0"},
        {R::string_all_ascii, {arg("")}, "#0"},
        {R::string_all_digits, {arg("0123456789")}, "#1"},
        {R::string_all_digits, {arg("12a")}, "#0"},
        {R::string_all_digits, {arg("-1")}, "#0"},
        {R::string_all_lower, {arg("abc")}, "#1"},
        {R::string_all_lower, {arg("aBc")}, "#0"},
        {R::string_all_lower, {arg("ab1")}, "#0"},
        {R::string_all_upper, {arg("ABC")}, "#1"},
        {R::string_all_upper, {arg("ABc")}, "#0"},
        {R::string_all_whitespace, {arg(" \t\r\n\v\f")}, "#1"},
        {R::string_all_whitespace, {arg(" a")}, "#0"},
        {R::string_all_whitespace, {arg("")}, "#0"},
        {R::string_all_hex_digits, {arg("09afAF")}, "#1"},
        {R::string_all_hex_digits, {arg("0x1")}, "#0"},
        {R::string_all_hex_digits, {arg("")}, "#0"},
    });
}

// An integer is one optional sign followed by digits only. A float needs exactly one point and at
// least one digit on either side of it: "12." and ".5" qualify, "." and "-." do not. Blanks,
// exponents, hex prefixes and a second sign fit neither.
TEST(StringBuiltins, NumberShapes) {
    struct Shape { const char* text; int integer; int fraction; };
    const Shape shapes[] = {
        {"12", 1, 0},   {"-12", 1, 0},  {"+7", 1, 0},   {"+", 0, 0},   {"-", 0, 0},   {"", 0, 0},
        {"12.5", 0, 1}, {".5", 0, 1},   {"12.", 0, 1},  {"-.5", 0, 1}, {".", 0, 0},   {"-.", 0, 0},
        {"1.2.3", 0, 0}, {"1e5", 0, 0}, {" 1", 0, 0},   {"1 ", 0, 0},  {"+-1", 0, 0}, {"0x1F", 0, 0},
    };
    // Each text goes through both tests, since the shapes exclude each other: "12" must be refused
    // as a float, and "12.5" as an integer.
    for (const Shape& s : shapes) {
        EXPECT_EQ(show(call(R::string_looks_integer, {arg(s.text)}).result), s.integer ? "#1" : "#0") << s.text;
        EXPECT_EQ(show(call(R::string_looks_float, {arg(s.text)}).result), s.fraction ? "#1" : "#0") << s.text;
    }
}

// Codes above the limit, 256 or 65536, give error 1, while the negative codes here are accepted
// and cut to their low 16 bits: -65471 + 65536 = 65, which is "A".
TEST(StringBuiltins, CharacterCodes) {
    // For the code arrays, start counts from 0 and the end is not included: 0 and 2 of a, b, c
    // give "ab". If the end lies before the start, the start falls back to 0, so 3 and 1 give "a".
    // Bounds outside the array are cut to it. A start past the text gives a single 0. With 2 as
    // the last argument the codes are UTF-8 bytes, and decoding stops at a 0, so the 65 after it
    // is ignored.
    run_cases({
        {R::string_first_ansi_code, {arg("A")}, "#65"},
        {R::string_first_ansi_code, {arg("")}, "#0"},
        {R::string_first_ansi_code, {arg("\xC3\xA9")}, "#233"},
        {R::string_first_code_unit, {arg("\xE2\x82\xAC")}, "#8364"},
        {R::string_first_code_unit, {arg("")}, "#0"},
        {R::string_from_ansi_code, {arg(65)}, "A"},
        {R::string_from_ansi_code, {arg(233)}, "\xC3\xA9"},
        {R::string_from_ansi_code, {arg(256)}, "", 1},
        {R::string_from_ansi_code, {arg(-191)}, "\xEF\xBD\x81"},  // low 16 bits: U+FF41
        {R::string_from_code_unit, {arg(8364)}, "\xE2\x82\xAC"},
        {R::string_from_code_unit, {arg(65536)}, "", 1},
        {R::string_from_code_unit, {arg(-65471)}, "A"},
        {R::string_to_code_array, {arg("abc")}, "[#97|#98|#99]"},
        {R::string_to_code_array, {arg("abc"), arg(1), arg(1)}, "[#98]"},
        {R::string_to_code_array, {arg("abc"), arg(3), arg(3)}, "[#0]"},
        {R::string_to_code_array, {arg("abc"), arg(2), arg(1)}, "[#97]"},
        {R::string_to_code_array, {arg("abc"), arg(1), arg(9)}, "[#98|#99]"},
        {R::string_to_code_array, {arg("\xC3\xA9"), arg(0), arg(1), arg(2)}, "[#195|#169]"},
        {R::string_to_code_array, {arg("\xC3\xA9"), arg(0), arg(1), arg(1)}, "[#233]"},
        {R::string_from_code_array, {list({arg(104), arg(105)})}, "hi"},
        {R::string_from_code_array, {list({arg(97), arg(98), arg(99)}), arg(1)}, "bc"},
        {R::string_from_code_array, {list({arg(97), arg(98), arg(99)}), arg(0), arg(2)}, "ab"},
        {R::string_from_code_array, {list({arg(97), arg(98), arg(99)}), arg(3), arg(1)}, "a"},
        {R::string_from_code_array, {list({arg(97), arg(98)}), arg(-4), arg(9)}, "ab"},
        {R::string_from_code_array, {list({arg(195), arg(169), arg(0), arg(65)}), arg(0), arg(-1), arg(2)},
         "\xC3\xA9"},
        {R::string_from_code_array, {arg("abc")}, "", 1},
    });
    // A code of 0 makes a text of one code unit.
    auto nul = call(R::string_from_code_unit, {arg(0)});
    // The length is checked because a text holding only a zero unit looks empty wherever it is
    // treated as a C string.
    EXPECT_EQ(nul.result.text().length(), 1);
    EXPECT_EQ(call(R::string_from_ansi_code, {arg(0)}).result.text().length(), 1);
}

// The flag selects the encoding: 2 is UTF-16 with the low byte first, 3 with the high byte first,
// 4 is UTF-8, and 9 acts like the default. Decoding an empty block is error 1, and three bytes as
// UTF-16 are error 2 because a unit would be cut in half.
TEST(StringBuiltins, ByteBlocks) {
    // Numbers are taken as their bytes in memory: an integer has 4 and a double 8. 0x04030201 is
    // stored low byte first as 01 02 03 04, so the bytes from position 3 are 0x0304. A start of 0,
    // past the end or at INT32_MIN gives an empty block without an error.
    run_cases({
        {R::string_to_binary, {arg("ab")}, "0x6162"},
        {R::string_to_binary, {arg("ab"), arg(2)}, "0x61006200"},
        {R::string_to_binary, {arg("ab"), arg(3)}, "0x00610062"},
        {R::string_to_binary, {arg("\xC3\xA9"), arg(4)}, "0xC3A9"},
        {R::string_to_binary, {arg("ab"), arg(9)}, "0x6162"},
        {R::string_to_binary, {arg("")}, ""},
        {R::binary_decode_text, {bytes({0xC3, 0xA9}), arg(4)}, "\xC3\xA9"},
        {R::binary_decode_text, {bytes({0x61, 0x00, 0xAC, 0x20}), arg(2)}, "a\xE2\x82\xAC"},
        {R::binary_decode_text, {bytes({0x00, 0x61, 0x20, 0xAC}), arg(3)}, "a\xE2\x82\xAC"},
        {R::binary_decode_text, {bytes({1, 2, 3}), arg(2)}, "", 2},
        {R::binary_decode_text, {bytes({}), arg(2)}, "", 1},
        {R::binary_decode_text, {arg("0x6869")}, "hi"},
        {R::binary_byte_length, {arg("abc")}, "#3"},
        {R::binary_byte_length, {arg(5)}, "#4"},
        {R::binary_byte_length, {arg(2.5)}, "#8"},
        {R::binary_middle_bytes, {bytes({1, 2, 3}), arg(2)}, "0x0203"},
        {R::binary_middle_bytes, {bytes({1, 2, 3}), arg(2), arg(1)}, "0x02"},
        {R::binary_middle_bytes, {bytes({1, 2, 3}), arg(0)}, ""},
        {R::binary_middle_bytes, {bytes({1, 2, 3}), arg(4)}, ""},
        {R::binary_middle_bytes, {bytes({1, 2, 3}), arg(INT32_MIN)}, ""},
        {R::binary_middle_bytes, {arg(0x04030201), arg(3)}, "0x0304"},
    });
    // An empty block prints like an empty text, so the rows above can't tell them apart; this
    // checks that the type stays binary.
    EXPECT_TRUE(call(R::binary_middle_bytes, {bytes({1}), arg(5)}).result.binary());
}

// Mode 1 compares code units: "a" is 0x61 and "B" is 0x42, so the result is 1, while the modes
// that ignore case put a before b and give -1. A text that is a prefix of the other sorts first.
TEST(StringBuiltins, CompareModes) {
    run_cases({
        {R::string_compare_mode, {arg("a"), arg("B")}, "#-1"},
        {R::string_compare_mode, {arg("a"), arg("B"), arg(1)}, "#1"},
        {R::string_compare_mode, {arg("a"), arg("B"), arg(2)}, "#-1"},
        {R::string_compare_mode, {arg("a"), arg("B"), arg(3)}, "#-1"},
        {R::string_compare_mode, {arg("abc"), arg("ABC")}, "#0"},
        {R::string_compare_mode, {arg("abc"), arg("ABC"), arg(1)}, "#1"},
        {R::string_compare_mode, {arg("abc"), arg("ABC"), arg(2)}, "#0"},
        {R::string_compare_mode, {arg("ab"), arg("abc"), arg(1)}, "#-1"},
        {R::string_compare_mode, {arg("abc"), arg("abc"), arg(1)}, "#0"},
        {R::string_compare_mode, {arg("b"), arg("a"), arg(9)}, "#1"},
    });
}

// Backslash sequences are expanded by the built-in, not by C++: the doubled backslashes here reach
// it as one. An unknown sequence such as \q disappears entirely. A field without an argument
// prints nothing, and a percent sign that forms no field stays as it is.
TEST(StringBuiltins, Format) {
    // Arguments are converted to what the field wants: "42abc" gives 42 for %i, and 3.9 is cut to
    // 3 for %ld. %x and %u work on 32 bits, so -1 prints as ffffffff and 4294967295.
    run_cases({
        {R::string_format_values, {arg("%d-%s"), arg(7), arg("x")}, "7-x"},
        {R::string_format_values, {arg("%d-%s-%d"), arg(7), arg("x")}, "7-x-"},
        {R::string_format_values, {arg("100%%")}, "100%"},
        {R::string_format_values, {arg("a\\tb\\\\c\\nd\\re")}, "a\tb\\c\nd\re"},
        {R::string_format_values, {arg("[\\q]")}, "[]"},
        {R::string_format_values, {arg("%5%|%")}, "%5%|%"},
        {R::string_format_values, {arg("%5.2f|%-4s|%04X"), arg(3.14159), arg("ab"), arg(255)}, " 3.14|ab  |00FF"},
        {R::string_format_values, {arg("%x %o %u"), arg(-1), arg(8), arg(-1)}, "ffffffff 10 4294967295"},
        {R::string_format_values, {arg("%.2s|%5s|%e"), arg("abcdef"), arg("ab"), arg(12345.678)},
         "ab|   ab|1.234568e+04"},
        {R::string_format_values, {arg("%i|%ld|%+d"), arg("42abc"), arg(3.9), arg(5)}, "42|3|+5"},
        {R::string_format_values, {arg("%s"), arg(2.5)}, "2.5"},
        {R::string_format_values, {arg("%#x|%#d|%#o"), arg(255), arg(7), arg(8)}, "0xff|7|010"},
    });
    // Fields are limited to 65,535 code units.
    auto wide = call(R::string_format_values, {arg("%99999d|"), arg(1)});
    // The width of 99999 is cut to 65,535, and the literal | after the field makes 65,536.
    EXPECT_EQ(wide.result.text().length(), 65536);
}

// A built-in that changes nothing must hand back the caller's buffer instead of a copy. "some
// text" has 9 units, no CR or LF, no outer or doubled blanks and no "zz", so none of these calls
// has anything to do.
TEST(StringBuiltins, WholeResultsShareTheInput) {
    WString text(u"some text");
    auto shares = [&](R role, std::vector<Variant> rest) {
        std::vector<Variant> args{Variant::from_text(text)};
        for (Variant& v : rest) args.push_back(v);
        // Equal addresses prove the sharing; equal contents would also pass for a copy. The result
        // is gone after this statement, but text still owns the buffer, so its address can't be
        // reused for a new one in the meantime.
        return call(role, args).result.text().c_str() == text.c_str();
    };
    EXPECT_TRUE(shares(R::string_left_part, {arg(99)}));
    EXPECT_TRUE(shares(R::string_right_part, {arg(99)}));
    EXPECT_TRUE(shares(R::string_middle_part, {arg(1)}));
    EXPECT_TRUE(shares(R::string_drop_left, {arg(0)}));
    EXPECT_TRUE(shares(R::string_remove_cr, {}));
    EXPECT_TRUE(shares(R::string_lf_to_crlf, {}));
    EXPECT_TRUE(shares(R::string_strip_whitespace, {arg(7)}));
    EXPECT_TRUE(shares(R::string_substitute, {arg("zz"), arg("y")}));
    EXPECT_TRUE(shares(R::value_as_text, {}));
}

}  // namespace
}  // namespace wisp
