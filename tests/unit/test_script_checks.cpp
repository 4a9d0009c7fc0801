// The block-structure check and the function-table builder on tokenized scripts.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "frontend/block_check.h"
#include "frontend/function_table_builder.h"
#include "frontend/source_loader.h"
#include "frontend/tokenizer.h"

namespace wisp {
namespace {

// Turns short scripts into a ScriptImage with the real tokenizer, hands it to the block-structure
// check or the function-table builder, and compares the error reported with a table row. prepare()
// fills the image, expect_check() runs one pass with a fresh RecordingSink, and two thin wrappers
// give both passes one signature. Both passes return true when they found an error, so a false
// result means success. The last test looks past errors at the stored function records and at
// lookup by name.
struct RecordingSink : ErrorSink {
    // The column starts at -2 because -1 is a value the rows expect; a column that was never
    // reported can't pass for one.
    int32_t code = 0, line = 0, column = -2, reports = 0;
    // Keeps the values of the latest call and counts the calls, so a pass that reports twice fails
    // even if its last error is the expected one.
    void report_error(int32_t c, int32_t l, int32_t col) override {
        code = c;
        line = l;
        column = col;
        ++reports;
    }
};

// Lines separated by '|'; tokenized with the real tokenizer.
void prepare(ScriptImage& image, const std::string& script) {
    // Since '|' splits lines, no script here can contain that character. Two in a row give an
    // empty line, while one at the very end adds no line.
    std::stringstream in(script);
    std::string text;
    int32_t number = 0;
    while (std::getline(in, text, '|')) store_line(image, ++number, from_utf8(text), 0);
    // A fatal assertion needs a function returning void, and it leaves prepare() alone: the caller
    // carries on after it.
    ASSERT_TRUE(tokenize_all_lines(image, WString(u"test.wsp"))) << script;
}

struct Expect {
    const char* script;
    int32_t code;  // 0: no error
    int32_t line;
    // Zero-based position in the line, or -1 for an error without one: in "do $x" the surplus $x
    // stands at 3.
    int32_t column;
};

void expect_check(bool (*check)(ScriptImage&, RecordingSink&), const Expect& c) {
    SCOPED_TRACE(c.script);
    ScriptImage image;
    prepare(image, c.script);
    RecordingSink sink;
    EXPECT_EQ(check(image, sink), c.code != 0);
    EXPECT_EQ(sink.reports, c.code ? 1 : 0);
    // Rows with code 0 stop here, so their line and column are placeholders that nothing compares.
    if (!c.code) return;
    EXPECT_EQ(sink.code, c.code);
    EXPECT_EQ(sink.line, c.line);
    EXPECT_EQ(sink.column, c.column);
}

bool run_block_check(ScriptImage& image, RecordingSink& sink) { return check_block_structure(image, sink); }
bool run_table_build(ScriptImage& image, RecordingSink& sink) { return build_function_table(image, sink); }

TEST(BlockCheck, EveryRuleAndError) {
    const Expect cases[] = {
        {"if 1 then|$a = 1|elseif 2 then|else|elseif 3 then|endif", 0, 0, 0},
        {"while 1|do|for $i = 1 to 2|select|case 1|endselect|switch 1|case 2|endswitch|next|until 1|endwhile", 0, 0, 0},
        {"while 1|if 1 then break|if 1 then continue|if 1 then return|if 1 then $x = 1|endwhile", 0, 0, 0},
        {"function f()|return 1|endfunction", 0, 0, 0},
        {"$a = 1|if 1|endif", 161, 2, -1},
        {"if 1 then static $x = 1", 159, 1, 10},
        {"if 1 then if 2 then", 159, 1, 10},
        {"if 1 then break", 150, 1, -1},
        {"continue", 150, 1, -1},
        {"then", 129, 1, -1},
        {"if 1 then|else $x|endif", 114, 2, 5},
        {"else", 116, 1, -1},
        {"elseif 1 then", 116, 1, -1},
        {"if 1 then|endif $x", 114, 2, -1},
        {"endif", 117, 1, -1},
        {"if 1 then|while 1|endif", 117, 3, -1},
        {"endwhile", 120, 1, -1},
        {"do $x", 114, 1, 3},
        {"until 1", 147, 1, -1},
        {"next", 149, 1, -1},
        {"select 1", 114, 1, 7},
        {"case 1", 152, 1, -1},
        {"select|if 1 then|case 1", 152, 3, -1},
        {"endselect", 153, 1, -1},
        {"switch 1|endselect", 153, 2, -1},
        {"endswitch", 179, 1, -1},
        {"function f()|function g()|endfunction", 131, 2, -1},
        {"endfunction", 131, 1, -1},
        {"function f()|endfunction $x", 114, 2, -1},
        {"function f()|$a = 1", 131, 2, -1},
        // The open-block test: at the end every kind counts, in its order.
        {"do|while 1", 146, 2, -1},
        {"if 1 then|while 1", 119, 2, -1},
        {"for $i = 1 to 2", 151, 1, -1},
        {"select", 160, 1, -1},
        {"switch 1", 180, 1, -1},
        {"if 1 then|$a = 1", 115, 2, -1},
        // At a function line only a kind whose count equals the total of open blocks.
        {"if 1 then|function f()|endfunction|endif", 115, 2, -1},
        {"if 1 then|while 1|function f()|endfunction|endwhile|endif", 0, 0, 0},
        {"function f()|if 1 then|endfunction", 115, 3, -1},
    };
    for (const Expect& c : cases) expect_check(run_block_check, c);
}

TEST(FunctionTable, HeaderErrors) {
    const Expect cases[] = {
        {"function f($a, byref $b, const $c, const byref $d, $e = 1, $f = -2, $g = 'x', $h = true)|endfunction", 0, 0, 0},
        {"function 1()|endfunction", 105, 1, -1},
        {"function f()|endfunction|function F()|endfunction", 132, 3, -1},
        {"function f(local $a)|endfunction", 105, 1, -1},
        {"function f(1)|endfunction", 145, 1, -1},
        {"function f($a, $A)|endfunction", 171, 1, -1},
        {"function f($a = $b)|endfunction", 105, 1, -1},
        {"function f(byref $a = 1)|endfunction", 105, 1, -1},
        {"function f($a = 1, $b)|endfunction", 105, 1, -1},
        {"function f($a,)|endfunction", 145, 1, -1},
        {"function f($a $b)|endfunction", 105, 1, -1},
        {"function f($a", 105, 1, -1},
        {"function f() $x|endfunction", 114, 1, -1},
        {"function f()|function g()|endfunction", 131, 1, -1},
    };
    for (const Expect& c : cases) expect_check(run_table_build, c);
}

TEST(FunctionTable, RecordsAndLookup) {
    ScriptImage image;
    prepare(image, "function first($a, byref $b, $c = -1, $d = 'x')||endfunction|function second()|endfunction");
    RecordingSink sink;
    ASSERT_FALSE(build_function_table(image, sink));
    ASSERT_EQ(image.functions.functions.size(), 2u);
    const UserFunction& f = image.functions.functions[0];
    EXPECT_EQ(to_utf8(f.name), "FIRST");
    EXPECT_EQ(f.headerLine, 1);
    // EndFunction is the third line of the text but sits in the second line record, and endLine
    // follows the record.
    EXPECT_EQ(f.endLine, 2);  // the empty line's record was reused
    EXPECT_EQ(f.maxParams, 4);
    // $c and $d have defaults, which leaves two parameters that a call must supply.
    EXPECT_EQ(f.minParams, 2);
    EXPECT_TRUE(f.params[1].byReference);
    EXPECT_TRUE(f.params[2].negateDefault);
    EXPECT_EQ(image.functions.functions[1].minParams, 0);

    // Five functions are searched in order, six through the sorted index; both find every one.
    for (int count : {5, 6}) {
        SCOPED_TRACE(count);
        // The names are out of order, and "alpha" is a prefix of "alphabet", so a search that
        // compares only the shorter length would be caught.
        const char* names[] = {"zeta", "alpha", "mid", "alphabet", "b", "omega"};
        std::string script;
        for (int i = 0; i < count; ++i) script += std::string("function ") + names[i] + "()|endfunction|";
        ScriptImage many;
        prepare(many, script);
        ASSERT_FALSE(build_function_table(many, sink));
        EXPECT_EQ(many.functions.sortedByName.empty(), count < 6);
        for (int i = 0; i < count; ++i) {
            std::string upper = names[i];
            for (char& ch : upper) ch = char(std::toupper(ch));
            // Lookup takes the name in upper case, as it is stored, and returns the position of
            // the definition: "ALPHA" gives 1 although it sorts first.
            EXPECT_EQ(many.functions.find(from_ascii(upper)), i) << upper;
        }
        // A prefix of two stored names must match neither.
        EXPECT_EQ(many.functions.find(from_ascii("ALPH")), -1);
    }
}

}  // namespace
}  // namespace wisp
