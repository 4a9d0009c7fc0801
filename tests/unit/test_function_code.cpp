// Compiled function bodies against the line code alone: the same output where the run loop
// takes over in the middle of a body (a statement given up, the statement budget's end).
#include <gtest/gtest.h>

#include <string>

#include "builtins/table/builtin_table.h"
#include "builtins/table/handler_registry.h"
#include "engine/script_runner.h"
#include "script_run.h"

using namespace wisp;

namespace {

// A handler that gives up its statement without a fatal error, as the handler contract allows
// (it sets the error value and wants no further evaluation).
int32_t give_up(ScriptRunner& runner, std::span<Variant>, Variant&) {
    runner.frame().errorValue = 1;
    return kBuiltinAbandon;
}

std::string run_script_text(const std::string& script, bool functionCodeOff, uint64_t budget) {
    ScriptRunner runner;
    runner.statementBudget = budget;
    runner.instantWaits = true;
    runner.functionCodeOff = functionCodeOff;
    std::string output = testing_support::run_on(runner, script).output;
    size_t file = output.find("main.wsp");  // each run has a folder of its own
    return file == std::string::npos ? output : output.substr(file);
}

// Each script gives up a statement (Abs, rebound to give_up) in a line that opens or closes a
// block, inside loops and conditionals of a function: the executor then goes on with the block
// not opened or not closed, and so must the compiled body.
TEST(FunctionCode, GivenUpStatementsLeaveTheBlocksAsTheExecutorDoes) {
    const std::string prefix = "Function f()\nLocal $n = 0\nFor $i = 1 To 3\n";
    const std::string suffix =
        "Print(\"i\" & $i & \" n\" & $n & @CRLF)\nNext\nReturn \"done\"\nEndFunction\n"
        "Print(f() & @CRLF)\n";
    const char* const bodies[] = {
        "If $i > 0 Then\nIf Abs(1) Then\nPrint(\"x\")\nElse\nPrint(\"y\")\nEndIf\nPrint(\"z\")\nEndIf\n",
        "If $i > 0 Then\nIf 0 Then\nElseIf Abs(1) Then\nPrint(\"b\")\nEndIf\nPrint(\"z\")\nEndIf\n",
        "If $i > 0 Then\nWhile Abs(1)\nPrint(\"in\")\nEndWhile\nEndIf\n",
        "While $n < 2\n$n += 1\nWhile $n < 2 + Abs(1)\n$n += 1\nEndWhile\nEndWhile\n",
        "If $i = 2 Then\nDo\n$n += 1\nUntil $n > Abs(1)\nEndIf\n",
        "While $n < 1\n$n += 1\nFor $j = 1 To Abs(2)\n$n += $j\nNext\nEndWhile\n",
        "While $n < 1\n$n += 1\nSelect\nCase Abs(1)\n$n += 5\nCase Else\n$n += 7\nEndSelect\nEndWhile\n",
    };
    const int32_t row = find_builtin(WString(u"ABS"));
    ASSERT_GE(row, 0);
    BuiltinHandler saved = builtin_handler(row);
    detail::gHandlers[row] = give_up;
    for (const char* body : bodies) {
        std::string script = prefix + body + suffix;
        EXPECT_EQ(run_script_text(script, false, 2000), run_script_text(script, true, 2000)) << script;
    }
    detail::gHandlers[row] = saved;
}

// The budget ends the run at every line in turn, inside blocks the body keeps as jumps.
TEST(FunctionCode, BudgetEndAtEveryLineAsInTheLineCode) {
    const std::string script =
        "Function f($limit)\nLocal $s = \"\"\nFor $i = 1 To $limit\nWhile Len($s) < $i\n"
        "If Mod($i, 2) Then\n$s &= \"o\"\nElse\n$s &= \"e\"\nEndIf\nEndWhile\nPrint($s & @CRLF)\nNext\n"
        "Return $s\nEndFunction\nPrint(f(4) & @CRLF)\n";
    for (uint64_t budget = 1; budget < 60; ++budget)
        EXPECT_EQ(run_script_text(script, false, budget), run_script_text(script, true, budget)) << budget;
}

}  // namespace
