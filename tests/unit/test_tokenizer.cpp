// Tokenizer: token streams of literals, names, strings and operators; errors and their columns.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "builtins/table/builtin_table.h"
#include "frontend/keywords.h"
#include "engine/call_arguments.h"
#include "frontend/tokenizer.h"
#include "errors/error_codes.h"

namespace wisp {
namespace {

// Gives the spelling of kinds that carry no value. A kind not listed prints as "?", so an
// unexpected token shows up as a mismatch in the compared text.
const char* operator_text(TokenKind kind) {
    switch (kind) {
    case TK_COMMA: return ",";
    case TK_EQUAL: return "=";
    case TK_GREATER: return ">";
    case TK_LESS: return "<";
    case TK_NOT_EQUAL: return "<>";
    case TK_GREATER_EQUAL: return ">=";
    case TK_LESS_EQUAL: return "<=";
    case TK_OPEN_PAREN: return "(";
    case TK_CLOSE_PAREN: return ")";
    case TK_PLUS: return "+";
    case TK_MINUS: return "-";
    case TK_SLASH: return "/";
    case TK_STAR: return "*";
    case TK_AMPERSAND: return "&";
    case TK_OPEN_BRACKET: return "[";
    case TK_CLOSE_BRACKET: return "]";
    case TK_DOUBLE_EQUAL: return "==";
    case TK_CARET: return "^";
    case TK_PLUS_ASSIGN: return "+=";
    case TK_MINUS_ASSIGN: return "-=";
    case TK_SLASH_ASSIGN: return "/=";
    case TK_STAR_ASSIGN: return "*=";
    case TK_AMPERSAND_ASSIGN: return "&=";
    case TK_END: return "end";
    default: return "?";
    }
}

// One word per token: kw:IF bi:Len fn:NAME i32:1 i64:1 dbl:1.5 $X @X .x 'text' and operators.
std::string describe(const TokenLine& line) {
    std::string out;
    // Puts one blank between words and none at either end, so the expected texts can be compared
    // exactly.
    auto word = [&](const char* prefix, const std::string& body, const char* suffix = "") {
        if (!out.empty()) out += ' ';
        out.append(prefix).append(body).append(suffix);
    };
    for (const Token& t : line.tokens) {
        char number[64];
        switch (t.kind) {
        case TK_KEYWORD: word("kw:", keyword_spelling(t.i32)); break;
        case TK_BUILTIN: word("bi:", builtin_row(t.i32).spelling); break;
        case TK_USER_FUNCTION: word("fn:", to_utf8(t.text)); break;
        case TK_INT32: word("i32:", std::to_string(t.i32)); break;
        case TK_INT64: word("i64:", std::to_string(t.i64)); break;
        case TK_DOUBLE:
            // Seventeen significant digits tell any two different doubles apart, while exact
            // values such as 0.25 still print short. Infinity prints as "inf".
            std::snprintf(number, sizeof number, "%.17g", t.dbl);
            word("dbl:", number);
            break;
        case TK_VARIABLE: word("$", to_utf8(t.text)); break;
        case TK_MACRO: word("@", to_utf8(t.text)); break;
        case TK_MEMBER: word(".", to_utf8(t.text)); break;
        case TK_STRING: word("'", to_utf8(t.text), "'"); break;
        default: word(operator_text(t.kind), ""); break;
        }
    }
    return out;
}

struct Scanned {
    TokenizeStatus status;
    std::string tokens;
};

// The tokens are described even when the scan fails, because the error cases check what the
// partial line looks like.
Scanned scan(const std::string& text, bool lastLine = false) {
    static BuiltinTableLookup lookup;
    TokenLine line;
    Scanned s;
    s.status = scan_line(from_utf8(text), &lookup, lastLine, line);
    s.tokens = describe(line);
    return s;
}

struct StreamCase {
    const char* text;
    const char* tokens;
};

// Number rows show where one token stops and the next begins. In "0x1.5" the hexadecimal digits
// end at the point, leaving .5 as a double of its own. In "1e5e(" the number is complete after its
// exponent, so the second "e" starts a name, and the parenthesis makes it a function.
TEST(Tokenizer, TokenStreams) {
    // Decimal integers take the smallest type that holds them: 2147483647 is int32, one more is
    // int64, and past the int64 range the value stays at its maximum. Eight hexadecimal digits
    // fill the int32 bit by bit, so 0xFFFFFFFF is -1. A minus sign is a token of its own and not
    // part of the literal.
    const StreamCase cases[] = {
        // integer sizes and saturation
        {"2147483647", "i32:2147483647 end"},
        {"2147483648", "i64:2147483648 end"},
        {"9223372036854775807", "i64:9223372036854775807 end"},
        {"99999999999999999999999", "i64:9223372036854775807 end"},
        {"007", "i32:7 end"},
        {"-5", "- i32:5 end"},
        // hexadecimal
        {"0xFFFFFFFF", "i32:-1 end"},
        {"0x7fffffff 0X10", "i32:2147483647 i32:16 end"},
        {"0x", "i32:0 end"},
        {"0x1.5", "i32:1 dbl:0.5 end"},
        // doubles and the accept states
        {"1.", "dbl:1 end"},
        {".5", "dbl:0.5 end"},
        {"1e5", "dbl:100000 end"},
        {"2.5E-1", "dbl:0.25 end"},
        {"1e5+3", "dbl:100000 + i32:3 end"},
        {"1.5.5", "dbl:1.5 dbl:0.5 end"},
        {"1e999", "dbl:inf end"},
        {"1e5e(", "dbl:100000 fn:E ( end"},
        // a lone point is the double 0; before a name it starts a member
        {".", "dbl:0 end"},
        {". )", "dbl:0 ) end"},
        {".+1", "dbl:0 + i32:1 end"},
        {".e", ".e end"},
        {"$o.Name.sub_2", "$O .Name .sub_2 end"},
        // names: variables and macros upper-cased, members keep their case
        {"$myVar @Macro_1", "$MYVAR @MACRO_1 end"},
        // strings: doubled closing quote, the other quote is plain text
        {"'it''s'", "'it's' end"},
        {"\"say \"\"hi\"\"\"", "'say \"hi\"' end"},
        {"\"it's\" ''", "'it's' '' end"},
        // keywords, built-ins and user functions
        {"If($a)Then", "kw:IF ( $A ) kw:THEN end"},
        {"endif", "kw:ENDIF end"},
        {"Default,True]", "kw:DEFAULT , kw:TRUE ] end"},
        {"len($s) LEN ($s) Len\t($s)", "bi:Len ( $S ) bi:Len ( $S ) bi:Len ( $S ) end"},
        {"MyFunc(1)", "fn:MYFUNC ( i32:1 ) end"},
        {"Lem(1)", "fn:LEM ( i32:1 ) end"},  // between Left and Len: not a built-in
        // operators and compound assignments
        {"= == < <= <> > >= + += - -= * *= / /= & &= ^ [ ] ,",
         "= == < <= <> > >= + += - -= * *= / /= & &= ^ [ ] , end"},
        {"$a=-1", "$A = - i32:1 end"},
        {" \t ", "end"},
        {"", "end"},
    };
    for (const StreamCase& c : cases) {
        Scanned s = scan(c.text);
        EXPECT_EQ(s.status.code, 0) << c.text;
        EXPECT_EQ(s.tokens, c.tokens) << c.text;
    }
}

// The column counts from 0 and is where the faulty token starts, not the character at which
// scanning gave up.
struct ErrorCase {
    const char* text;
    int32_t code;
    int32_t column;
    bool endsWithEnd;  // the partial line is closed by TK_END (5000 and 5002)
};

// In "$a = 1e+" the literal starts at 5, so 5 is reported although the exponent breaks off later.
// The last two quotes of "\"a\"\"" are one quote inside the string, which therefore never closes.
// A plain name needs a parenthesis after it, and a keyword run together with "$" or "-" is refused
// as a misplaced name.
TEST(Tokenizer, ErrorsAndColumns) {
    const ErrorCase cases[] = {
        {"$a = 1e", ERR_ILLEGAL_TEXT, 5, true},
        {"$a = 1e+", ERR_ILLEGAL_TEXT, 5, true},
        {"12abc", ERR_ILLEGAL_TEXT, 0, true},
        {"1_000", ERR_ILLEGAL_TEXT, 0, true},
        {"1.5x", ERR_ILLEGAL_TEXT, 0, true},
        {"0x123456789", ERR_ILLEGAL_TEXT, 0, true},
        {"$a ~ 1", ERR_ILLEGAL_TEXT, 3, true},
        {"$a = \xC3\xA9", ERR_ILLEGAL_TEXT, 5, true},  // non-ASCII letter
        {"$a = \x1A", ERR_ILLEGAL_TEXT, 5, true},
        {"$a = 'abc", ERR_UNTERMINATED_STRING, 5, true},
        {"\"a\"\"", ERR_UNTERMINATED_STRING, 0, true},
        {"$ = 1", ERR_MISSING_NAME, 0, false},
        {"x(@ )", ERR_MISSING_NAME, 2, false},
        {"$a = @", ERR_MISSING_NAME, 5, false},
        {"$a = 1 +  Name", ERR_MISPLACED_NAME, 10, false},
        {"Name+1", ERR_MISPLACED_NAME, 0, false},
        {"If$a", ERR_MISPLACED_NAME, 0, false},
        {"Not-1", ERR_MISPLACED_NAME, 0, false},
    };
    for (const ErrorCase& c : cases) {
        Scanned s = scan(c.text);
        EXPECT_EQ(s.status.code, c.code) << c.text;
        EXPECT_EQ(s.status.column, c.column) << c.text;
        // The size is tested first, because size() - 3 on a shorter text would wrap to a huge
        // position and compare would throw. The text can be that short when the very first token
        // is refused.
        bool ended = s.tokens.size() >= 3 && s.tokens.compare(s.tokens.size() - 3, 3, "end") == 0;
        EXPECT_EQ(ended, c.endsWithEnd) << c.text;
    }
}

TEST(Tokenizer, TokenColumns) {
    static BuiltinTableLookup lookup;
    TokenLine line;
    ASSERT_EQ(scan_line(u"$a &= Len( 'x''y' )", &lookup, false, line).code, 0);
    // A string's column is that of its opening quote, here 11, and the doubled quote inside still
    // takes two columns, which puts ")" at 18. The closing TK_END gets the length of the text, 19.
    const int16_t columns[] = {0, 3, 6, 9, 11, 18, 19};
    ASSERT_EQ(line.size(), 7);
    for (int32_t i = 0; i < line.size(); ++i) EXPECT_EQ(line[i].column, columns[i]) << i;
}

// The character must be the whole text of the last line, and then counts as an empty line. A blank
// on either side, or any earlier line, makes it illegal text.
TEST(Tokenizer, EndOfFileCharacterOnlyAloneOnTheLastLine) {
    EXPECT_EQ(scan("\x1A", true).status.code, 0);
    EXPECT_EQ(scan("\x1A", true).tokens, "end");
    EXPECT_EQ(scan("\x1A", false).status.code, ERR_ILLEGAL_TEXT);
    EXPECT_EQ(scan(" \x1A", true).status.code, ERR_ILLEGAL_TEXT);
    EXPECT_EQ(scan("\x1A ", true).status.code, ERR_ILLEGAL_TEXT);
}

// The same TokenLine serves both scans. If scanning only appended, the two strings and their end
// would still stand before the 1.
TEST(Tokenizer, OutIsEmptiedFirst) {
    TokenLine line;
    scan_line(u"'first' 'second'", nullptr, false, line);
    scan_line(u"1", nullptr, false, line);
    EXPECT_EQ(describe(line), "i32:1 end");
}

// Numbers the lines from 1 in the order given. Errors go to the console, where the tests below can
// capture them.
ScriptImage image_of(std::initializer_list<const char16_t*> lines) {
    ScriptImage image;
    image.consoleErrors = true;
    int32_t n = 0;
    for (const char16_t* text : lines) image.lines.push_back({text, ++n, -1});
    return image;
}

TEST(Tokenizer, AllLinesStopsAtTheFirstErrorAndReportsItOnce) {
    ScriptImage image = image_of({u"$a = 1", u"$b = 'open", u"$c = ~"});
    BuiltinTableLookup lookup;
    image.builtinLookup = &lookup;
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(tokenize_all_lines(image, u"script.wsp"));
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("script.wsp(2,6): error 5002"), std::string::npos) << out;
    EXPECT_EQ(out.find("error 5000"), std::string::npos) << out;
    EXPECT_TRUE(image.tokenLines.empty());
}

TEST(Tokenizer, AllLinesFillsOneEntryPerLine) {
    ScriptImage image = image_of({u"If 1 Then", u"EndIf", u"\x1A"});
    ASSERT_TRUE(tokenize_all_lines(image, u"script.wsp"));
    // Three lines give four entries: entry 0 stays empty so that the index is the script's line
    // number.
    ASSERT_EQ(image.tokenLines.size(), 4u);
    EXPECT_EQ(image.tokenLines[0].size(), 0);
    EXPECT_EQ(describe(image.tokenLines[1]), "kw:IF i32:1 kw:THEN end");
    EXPECT_EQ(describe(image.tokenLines[3]), "end");

    image.lines[0].text = u"~";  // already tokenized (a compiled script): not scanned again
    EXPECT_TRUE(tokenize_all_lines(image, u"script.wsp"));
}

// Console errors are on in this image, so a report would land in the captured output. Nothing may
// appear there: the caller learns of the error from the result 1 and from the code and column in
// status.
TEST(Tokenizer, RunTimeTextsAreNotReported) {
    ScriptImage image = image_of({u"$a = 1"});
    TokenLine line;
    TokenizeStatus status;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(tokenize_line(image, u"script.wsp", u"Call(\"x", 0, line, &status), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(status.code, ERR_UNTERMINATED_STRING);
    EXPECT_EQ(status.column, 5);
    // Only the script's last line may hold the end-of-file character.
    EXPECT_EQ(tokenize_line(image, u"script.wsp", u"\x1A", 0, line, &status), 1);
}

// After tokenizing, a "(" finds its ")" at once: the same one a scan to the end of the line
// finds, also in a copy of the line from any token on (the action of a one-line IF).
TEST(Tokenizer, ParenthesesAreLinkedToTheirMatch) {
    // The slow reference answer: counts parentheses from the open one onwards and returns where
    // the depth is back at 0, or -1 if it never is. For "((1)" the tokens are ( ( 1 ) and end, so
    // the second parenthesis closes at 3 and the first gives -1.
    auto scanned = [](const TokenLine& line, int32_t open) {
        for (int32_t i = open, depth = 0; i < line.size(); ++i) {
            if (line[i].kind == TK_OPEN_PAREN) ++depth;
            if (line[i].kind == TK_CLOSE_PAREN && --depth == 0) return i;
        }
        return -1;
    };
    // Texts with too many "(" or too many ")" are included, since scan_line accepts them and the
    // links must still agree with the scan.
    for (const char16_t* text : {u"f($a, ($b), g($c))", u"((1)", u"(1))(", u"$v = (a(1)) + f((1), 2)", u"$x[(1)] = (2",
                                 u"((((()))))", u")(", u"$a"}) {
        TokenLine line;
        ASSERT_EQ(scan_line(text, nullptr, false, line).code, 0) << to_utf8(WString(text));
        for (int32_t from = 0; from < line.size(); ++from) {
            TokenLine copy;
            // Drops the first `from` tokens and takes the others over unchanged, so what was
            // linked in the full line must still hold when the indexes shift. In "((1)" from 1,
            // the open parenthesis moves from 1 to 0 and its close from 3 to 2: the distance of 2
            // stays, the absolute index does not.
            copy.tokens.assign(line.tokens.begin() + from, line.tokens.end());
            for (int32_t i = 0; i < copy.size(); ++i) {
                // The question is put only for a "(". One whose match is lacking must give -1, the
                // same as the scan.
                if (copy[i].kind == TK_OPEN_PAREN) {
                    EXPECT_EQ(matching_close(copy, i), scanned(copy, i)) << to_utf8(WString(text)) << " from " << from;
                }
            }
        }
    }
}

}  // namespace
}  // namespace wisp
