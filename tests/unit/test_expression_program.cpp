// Compiled expressions against the evaluator: the same value, end position and error report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/declarations.h"
#include "engine/expression.h"
#include "engine/expression_program.h"
#include "engine/script_runner.h"
#include "frontend/tokenizer.h"
#include "host/startup.h"

using namespace wisp;

namespace {

// A runner whose image holds every case as a line of its own (so its expressions are compiled),
// with a few variables declared.
class CompiledExpressionTest : public ::testing::Test {
protected:
    ScriptRunner runner;
    ScriptImage image;

    void SetUp() override {
        runner.host->consoleErrors = true;
        image.consoleErrors = true;
        runner.image = &image;
    }

    TokenLine scan(const std::string& text) {
        TokenLine line;
        EXPECT_EQ(scan_line(from_utf8(text), &runner, false, line).code, 0) << text;
        return line;
    }
    void load(const std::vector<std::string>& texts) {
        image.tokenLines.assign(1, TokenLine());
        for (const std::string& text : texts) {
            image.lines.push_back({from_utf8(text), int32_t(image.lines.size()) + 1, -1});
            image.tokenLines.push_back(scan(text));
        }
        runner.expressions->reset();
    }
    void declare(const char* text) {
        TokenLine line = scan(text);
        execute_declaration(runner, line, 0);
    }

    // Each case evaluated as a copy outside the image (the evaluator), then compiled.
    void compare(const std::vector<std::string>& cases) {
        for (size_t k = 0; k < cases.size(); ++k) {
            int32_t number = int32_t(k) + 1;
            TokenLine copy = image.tokenLines[size_t(number)];
            Outcome expected = run(copy, number);
            Outcome compiled = run(image.tokenLines[size_t(number)], number);
            EXPECT_EQ(compiled.value, expected.value) << cases[k];
            EXPECT_EQ(compiled.end, expected.end) << cases[k];
        }
    }

    struct Outcome {
        std::string value;  // kind and text, or the error report
        int32_t end = -1;
    };
    // Evaluates `line` from token 0 as the runner's line `number`.
    Outcome run(const TokenLine& line, int32_t number) {
        Outcome o;
        runner.state = RS_RUNNING;
        runner.currentLine = number;
        int32_t index = 0;
        Variant result;
        ::testing::internal::CaptureStdout();
        try {
            evaluate(runner, line, index, result);
            o.end = index;
        } catch (const ScriptAbort&) {
        }
        std::string report = ::testing::internal::GetCapturedStdout();
        o.value = o.end >= 0 ? std::to_string(int(result.kind())) + ":" + to_utf8(result.text()) : report;
        return o;
    }
};

TEST_F(CompiledExpressionTest, SameOutcomeAsTheEvaluator) {
    const std::vector<std::string> cases = {
        // values and operators
        "$i + 1", "$i * $d - $t", "$t & $i", "-$i ^ 2", "NOT $i = 5", "$big + $i", "$big * $big",
        "$i < $d", "$i <= 5 AND $d > 2", "$d / 0", "2147483647 + $i", "$t = \"10\"", "$s == \"ABC\"",
        "$s = \"ABC\"", "1 (2 +)", "-(-2147483647 - 1)", "$i - -$d",
        // built-in calls: arguments compiled into the caller's program
        "Abs(-3) + Len($s)", "Abs(-$i) * Len(\"ab\" & $s)", "Abs()", "Abs(1, 2)", "Abs(1,)", "Len($nope)",
        "Abs((1)", "Len(Abs($a[1]), 2)",
        // short-circuits: the right operand is passed over, or ends elsewhere than evaluated
        "0 AND $nope", "1 OR $nope", "1 AND $nope", "0 OR $i", "0 AND (1 + $nope) OR 1",
        "0 AND 5 [1]", "0 AND (1 +", "1 AND (2 OR $nope) AND 0", "$i > 9 OR $a[1] = 2",
        // elements
        "$a[1] + $a[2]", "$a[$a[0]]", "$m[1][2] & $m[0][0]", "$a[5]", "$a[-1]", "$m[1]", "$i[0]",
        "$a[1][1]", "$a[1", "$a[\"2\"] * 2", "$a[0] + $nope[1]", "$i + $nope", "$nope * 2",
        // malformed
        "", "1 +", "(1", "1)", "1 2", "+", "* 2", "$nope + 1", "1 + $nope", "Abs(", "$i $i",
    };
    load(cases);
    declare("VAR $i = 5, $d = 2.5, $t = \"10\", $s = \"abc\", $big = 9223372036854775807");
    declare("VAR $a[3] = [2, 20, 7], $m[2][3] = [[1, 2, 3], [4, 5, 6]]");
    compare(cases);
}

TEST_F(CompiledExpressionTest, SameOutcomeWithTextExpansion) {
    const std::vector<std::string> cases = {
        "$e & 1", "$e + 0", "1 & $e", "$e", "\"<$i$>\" & $e", "$a[0] & $e", "Len($e) + $i",
    };
    load(cases);
    declare("VAR $i = 5, $e = \"$i$\", $a[1] = [\"@@$i$\"]");
    runner.options.expandVarsInStrings = true;
    compare(cases);
    EXPECT_EQ(run(image.tokenLines[4], 4).value, std::to_string(int(VariantKind::String)) + ":5");
}

TEST_F(CompiledExpressionTest, OnlyWellFormedExpressionsCompile) {
    struct Case { const char* text; bool compiled; };
    const Case cases[] = {
        {"$i + $a[$i - 1] * 2", true}, {"0 AND $x OR Abs(1)", true}, {"1 +", false}, {"1 2", false},
        {"0 AND 5 [1]", false}, {"(1", false}, {".member", false},
    };
    std::vector<std::string> texts;
    for (const Case& c : cases) texts.push_back(c.text);
    load(texts);
    for (size_t k = 0; k < texts.size(); ++k)
        EXPECT_EQ(runner.expressions->find(runner, image.tokenLines[k + 1], 0, -1) != nullptr, cases[k].compiled)
            << cases[k].text;
}

TEST_F(CompiledExpressionTest, ShortCircuitSkipsCalls) {
    load({"$i = 0 AND Abs($nope)", "$i = 5 OR Len($nope)"});
    declare("VAR $i = 5");
    EXPECT_EQ(run(image.tokenLines[1], 1).value, std::to_string(int(VariantKind::Bool)) + ":False");
    EXPECT_EQ(run(image.tokenLines[2], 2).value, std::to_string(int(VariantKind::Bool)) + ":True");
}

}  // namespace
