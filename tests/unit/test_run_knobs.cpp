// The runner's test knobs: a spent statement budget ends the run (exit handlers too), instant waits.
#include <gtest/gtest.h>

#include <string>

#include "script_run.h"

using namespace wisp;
using testing_support::run;
using testing_support::Outcome;

namespace {

TEST(RunKnobs, SpentBudgetEndsTheRunAsExitDoes) {
    struct Case {
        const char* script;
        const char* output;
    } cases[] = {
        // Five statements run; the sixth ends the run.
        {"$n = 0\nWhile 1\n$n += 1\nPrint($n)\nEndWhile\n", "1"},
        // Handlers run with nothing left: the first one's loop ends at once, the others do not run.
        {"OnExitAdd(\"last\")\nOnExitAdd(\"spin\")\nWhile 1\nEndWhile\n"
         "Function spin()\nWhile 1\nEndWhile\nEndFunction\nFunction last()\nPrint(\"last\")\nEndFunction\n",
         ""},
        // Endless recursion stops at the budget, well before the nesting limit.
        {"Function r($n)\nPrint($n)\nr($n + 1)\nEndFunction\nr(1)\n", "12"},
    };
    for (const Case& c : cases) {
        Outcome outcome = run(c.script, 6);
        EXPECT_EQ(outcome.output, c.output) << c.script;
        EXPECT_EQ(outcome.reason, EXIT_BY_STATEMENT) << c.script;
    }
}

TEST(RunKnobs, InstantWaitsEndPausesAtOnce) {
    // Without the knob this pause lasts 24 days.
    Outcome outcome = run("Sleep(2147483647)\nPrint(\"woke\")\n", UINT64_MAX);
    EXPECT_EQ(outcome.output, "woke");
    EXPECT_EQ(outcome.reason, EXIT_END_OF_SCRIPT);
}

}  // namespace
