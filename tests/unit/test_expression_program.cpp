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
#include "script_run.h"

using namespace wisp;

namespace {

// A runner whose image holds every case as a line of its own (so its expressions are compiled),
// with a few variables declared.
class CompiledExpressionTest : public ::testing::Test {
protected:
    // One runner serves both ways of evaluating a case, so variables and options are the same for
    // the two and only the way the line is evaluated differs.
    ScriptRunner runner;
    // Owned by the fixture and reached by the runner through the pointer set in SetUp. Its
    // tokenLines hold the very objects that run() must be given for the compiled path; an equal
    // copy takes the evaluator's path.
    ScriptImage image;

    // Errors have to go to the console in both places, because run() reads the report from
    // captured stdout and compares its text.
    void SetUp() override {
        runner.host->consoleErrors = true;
        image.consoleErrors = true;
        runner.image = &image;
    }

    // A scan failure is recorded against the text, and the line is still returned. EXPECT is
    // needed here because a gtest ASSERT cannot be used in a function that returns a value.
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
        // Comes after the last push_back, since a growing vector may move its TokenLine objects
        // and the compiled path depends on which object it is given.
        runner.expressions->reset();
    }
    // Runs a declaration from its token 0 without adding it to the image, so the numbering of the
    // cases is not shifted. It must run before the cases that read its variables.
    void declare(const char* text) {
        TokenLine line = scan(text);
        execute_declaration(runner, line, 0);
    }

    // Each case evaluated as a copy outside the image (the evaluator), then compiled.
    void compare(const std::vector<std::string>& cases) {
        // Case k is line k + 1, so cases[0] is compared through tokenLines[1]. Both runs get the
        // same line number, which keeps a line number in an error report from making them differ.
        // The list has to be the one given to load().
        for (size_t k = 0; k < cases.size(); ++k) {
            int32_t number = int32_t(k) + 1;
            TokenLine copy = image.tokenLines[size_t(number)];
            Outcome expected = run(copy, number);
            Outcome compiled = run(image.tokenLines[size_t(number)], number);
            EXPECT_EQ(compiled.value, expected.value) << cases[k];
            EXPECT_EQ(compiled.end, expected.end) << cases[k];
        }
    }

    // The end index stays at -1 when evaluation aborts, and that is how run() tells an error from
    // a value. Comparing it as well catches a compiled program that yields the right value but
    // stops at another token.
    struct Outcome {
        std::string value;  // kind and text, or the error report
        int32_t end = -1;
    };
    // Evaluates `line` from token 0 as the runner's line `number`.
    Outcome run(const TokenLine& line, int32_t number) {
        // Turns either ending of an evaluation, a value or an abort, into something that can be
        // compared with ==.
        Outcome o;
        // Set for each run, because the run before it may have ended in an abort.
        runner.state = RS_RUNNING;
        runner.currentLine = number;
        int32_t index = 0;
        Variant result;
        ::testing::internal::CaptureStdout();
        // The index is stored only after evaluate() returns, so a ScriptAbort leaves end at -1
        // even if index had already moved.
        try {
            evaluate(runner, line, index, result);
            o.end = index;
        } catch (const ScriptAbort&) {
        }
        // Fetched on both paths, since this call also ends the capture, and gtest does not allow a
        // second capture to start while one is active.
        std::string report = ::testing::internal::GetCapturedStdout();
        // The kind goes in front of the text so that an integer 5 and a string "5" count as
        // different results.
        o.value = o.end >= 0 ? std::to_string(int(result.kind())) + ":" + to_utf8(result.text()) : report;
        return o;
    }
};

// Failing cases matter as much as the valid ones: $nope is never declared, and several subscripts
// lie outside the arrays, so the reports of both paths are compared too.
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
        "$a[0xFFFFFFFF]", "$m[1][3]", "$m[2][0]", "$m[$nope][0]", "$m[0][$nope]",
        // malformed
        "", "1 +", "(1", "1)", "1 2", "+", "* 2", "$nope + 1", "1 + $nope", "Abs(", "$i $i",
    };
    load(cases);
    // $big is the largest signed 64-bit value, so $big + $i and $big * $big both go beyond the
    // integer range.
    declare("VAR $i = 5, $d = 2.5, $t = \"10\", $s = \"abc\", $big = 9223372036854775807");
    // Subscripts start at 0: $a[$a[0]] reads $a[2], which is 7, and $m[1][2] is 6. $a[5] and
    // $m[1][3] are past the end.
    declare("VAR $a[3] = [2, 20, 7], $m[2][3] = [[1, 2, 3], [4, 5, 6]]");
    compare(cases);
}

TEST_F(CompiledExpressionTest, SameOutcomeWithTextExpansion) {
    const std::vector<std::string> cases = {
        "$e & 1", "$e + 0", "1 & $e", "$e", "\"<$i$>\" & $e", "$a[0] & $e", "Len($e) + $i",
    };
    load(cases);
    // The option is turned on only after the declaration has run, so that the expansion under test
    // is the one made while the cases are evaluated.
    declare("VAR $i = 5, $e = \"$i$\", $a[1] = [\"@@$i$\"]");
    runner.options.expandVarsInStrings = true;
    compare(cases);
    EXPECT_EQ(run(image.tokenLines[4], 4).value, std::to_string(int(VariantKind::String)) + ":5");
}

// Looks the programs up without running them. No variable is declared, so compiling must depend on
// the form of the expression alone; a null result means that the line has no program.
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

// $nope is undeclared, so evaluating either call's argument would give an error report in place of
// the Bool. With $i at 5, the left side of the AND is false and the left side of the OR is true,
// and each decides the result.
TEST_F(CompiledExpressionTest, ShortCircuitSkipsCalls) {
    load({"$i = 0 AND Abs($nope)", "$i = 5 OR Len($nope)"});
    declare("VAR $i = 5");
    EXPECT_EQ(run(image.tokenLines[1], 1).value, std::to_string(int(VariantKind::Bool)) + ":False");
    EXPECT_EQ(run(image.tokenLines[2], 2).value, std::to_string(int(VariantKind::Bool)) + ":True");
}

}  // namespace

namespace {

// A script run through the line code (the compiled fast paths) and through the plain evaluator:
// the same output, errors included.
std::string run_script_text(const std::string& script, bool plain) {
    // A new runner for each run keeps globals and options set by one script out of the next. The
    // budget bounds a script that would otherwise loop on.
    ScriptRunner runner;
    runner.statementBudget = 100000;
    runner.plainEvaluation = plain;
    runner.lineCodeOff = plain;
    std::string output;
    for (char c : testing_support::run_on(runner, script).output)
        if (c != '\r') output += c;  // the capture reads "\r\n" back as "\n" on Windows
    // Cuts the folder in front of the first main.wsp and keeps what was printed before it. For
    // "a\n/tmp/r1/main.wsp", file is 10 and line is 2, so eight characters go and "a\nmain.wsp" is
    // left.
    size_t file = output.find("main.wsp");  // each run has a folder of its own
    if (file == std::string::npos) return output;
    size_t line = output.rfind('\n', file);
    line = line == std::string::npos ? 0 : line + 1;
    return output.erase(line, file - line);
}

// A null expected text marks a script that must end in an error report.
struct ScriptCase {
    const char* name;
    std::string script;
    const char* expected;  // the start of the output
};

TEST(CompiledStatements, SameOutputAsThePlainEvaluator) {
    // In the first case $a goes from 1, 2, 3 to 1, 1, 3, then 1, 1, 4, and ends as x, 1, 4x, while
    // $b still prints 123. In "declared arrays" the second call has $k = 1 and yields 22241; the
    // global $g keeps its size of 1, which adds the last 1.
    const ScriptCase cases[] = {
        {"element stores",
         "Local $a[3] = [1, 2, 3], $b, $i = 1, $s = \"x\"\n"
         "$b = $a\n"
         "$a[$i] = $a[$i - 1]\n"           // the copy $b keeps its values
         "$a[$i + 1] += $a[0]\n"
         "$a[0] = $s\n"
         "$a[2] &= $s\n"
         "$a[$i] = $a[$i]\n"
         "Print($a[0] & $a[1] & $a[2] & \" \" & $b[0] & $b[1] & $b[2] & @CRLF)\n"
         "$a[1] = $a\n"                    // an array into its own element
         "Print(IsArray($a[1]) & @CRLF)\n"
         "Local $m[2][3]\n"
         "$m[$i][$i + 1] = $i * 2\n"
         "$m[0][$i] = Mod($i * 7, 4)\n"
         "Print($m[1][2] & $m[0][1] & \"[\" & $m[0][0] & \"]\" & @CRLF)\n",
         "x14x 123\n1\n23[]\n"},
        {"store past the end", "Local $a[3], $i = 2\n$a[$i + 1] = 5\n", nullptr},
        {"store with a wrong count", "Local $a[3], $i = 2\n$a[$i][0] = 5\n", nullptr},
        {"store of an undeclared value", "Local $a[3], $i = 2\n$a[$i] = $nope\n", nullptr},
        {"store with a negative subscript", "Local $a[3], $i = 2\n$a[$i - 3] = 1\n", nullptr},
        {"store with an overflowing subscript", "Local $a[3], $i = 2147483647\n$a[$i + 1] = 1\n", nullptr},
        {"store after the value shrank the array",
         "Global $a[3]\nFunction Shrink()\n    Resize $a[1]\n    Return 7\nEndFunction\n"
         "$a[2] = Shrink()\n",
         nullptr},
        {"store after the value replaced the array",
         "Global $a[3]\nFunction Rebind()\n    $a = 5\n    Return 7\nEndFunction\n"
         "$a[1] = Rebind()\n",
         nullptr},
        {"conditions",
         "Local $n = 3, $x = 0.5, $z = 0, $nan = $z / $z, $a[2] = [4, \"4\"], $s = \"abc\"\n"
         "If $n > 2 And $x < 1 Then Print(\"a\")\n"
         "If $n > 5 Or $x >= 0.5 Then Print(\"b\")\n"
         "If $n < 2 And $nope > 1 Then Print(\"c\")\n"
         "If $n > 2 Or $nope > 1 Then Print(\"d\")\n"
         "If $nan <= 1 Then Print(\"e\")\n"
         "If $nan < 1 Or $nan = $nan Then Print(\"f\")\n"
         "If $a[0] = $a[1] Then Print(\"g\")\n"
         "If $a[1] == $n + 1 Then Print(\"h\")\n"
         "If $s > \"abb\" And $s Then Print(\"i\")\n"
         "If $n Then Print(\"j\")\n"
         "If $n > 2 And $x > 0 And $z = 0 Or $nope Then Print(\"k\" & @CRLF)\n"
         "If $n > 2 And $nope > 1 Then Print(\"l\")\n",
         "abdeghijk\n"},
        {"condition on an element past the end", "Local $a[2], $i = 2\nIf $a[$i] > 1 Then Print(1)\n", nullptr},
        {"remainders",
         "Local $i = 7, $m = -2147483648\n"
         "Print(Mod($i, 0) & Mod($m, -1) & Mod(-$i, 3) & Mod($i, 2.5) & @CRLF)\n"
         "Function F()\n    ErrorSet(5)\n    Local $r = Mod($i, 3)\n    Return @Error\nEndFunction\n"
         "Print(F() & @CRLF)\n",
         "00-12\n0\n"},
        {"numbers",
         "Local $i = 2147483647, $j = -2147483648, $d = 0.5, $s = \"7\", $b = 1 < 2, $z = 0, $a[2] = [3, 4], $r, $k = 0, $l = 1\n"
         "Function Show($r)\n    Print(TypeName($r) & \" \" & $r & @CRLF)\nEndFunction\n"
         "$r = $i + 1 - 1\nShow($r)\n"
         "$r = -$j * 1\nShow($r)\n"
         "$r = ($b + 1) * 2\nShow($r)\n"
         "$r = $i * $d / $z\nShow($r)\n"
         "$r = ($s + 1) * 2\nShow($r)\n"
         "$r = Mod($i * 2, 7) + 1\nShow($r)\n"
         "$r = Mod($a[$l], $a[$k]) * $d - 1 < 2\nShow($r)\n"
         "$r = $a[$k] * $a[$l] / 8 + -$d\nShow($r)\n",
         "Int64 2147483647\nInt64 2147483648\n"},
        {"declared arrays",
         "Global $n = 4, $s = \"2\", $g[1]\n"
         "Function F($k)\n    Local $a[$k + 1][2]\n    Var $b[$s]\n    Local $g[$n]\n    Global $h[$k]\n"
         "    $a[$k][1] = DimSize($a, 1) & DimSize($a, 2) & DimSize($b, 1) & DimSize($g, 1) & DimSize($h, 1)\n"
         "    Return $a\nEndFunction\n"
         "Local $q = F(2)\n$q = F(1)\nPrint($q[1][1] & DimSize($g, 1) & @CRLF)\n",
         "222411\n"},
        {"declaration whose size reads its name", "Global $n = 4\nFunction F()\n    Local $n[$n]\nEndFunction\nF()\n",
         nullptr},
        {"declaration over a parameter", "Function F($p)\n    Local $p[2]\nEndFunction\nF(1)\n", nullptr},
        {"expanded texts",
         "Option(\"ExpandVars\", 1)\n"
         "Local $i = 5, $e = \"$i$\", $a[2] = [\"$i$\", 1]\n"
         "$a[1] = $a[0]\n"
         "If $e = 5 And $a[1] = \"5\" Then Print($a[1] & $e & @CRLF)\n",
         "55\n"},
    };
    for (const ScriptCase& c : cases) {
        std::string compiled = run_script_text(c.script, false);
        EXPECT_EQ(compiled, run_script_text(c.script, true)) << c.name;
        // Only the start is checked, so a script may print its results and then fail, as
        // "conditions" does at its last line; the comparison above covers the rest. Searching for
        // "rror" accepts either case of the first letter.
        if (c.expected) EXPECT_EQ(compiled.substr(0, std::string(c.expected).size()), c.expected) << c.name;
        else EXPECT_NE(compiled.find("rror"), std::string::npos) << c.name << ": " << compiled;
    }
}

}  // namespace
