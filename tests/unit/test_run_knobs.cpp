// The runner's test knobs: a spent statement budget ends the run (exit handlers too), instant waits.
#include <gtest/gtest.h>

#include <string>

#include "engine/script_runner.h"
#include "frontend/block_check.h"
#include "frontend/function_table_builder.h"
#include "frontend/source_loader.h"
#include "frontend/tokenizer.h"
#include "host/startup.h"
#include "temp_folder.h"

using namespace wisp;

namespace {

struct Outcome {
    std::string output;
    ExitReason reason = EXIT_END_OF_SCRIPT;
};

// Runs `script` on a fresh runner with the given budget and instant waits.
Outcome run(const std::string& script, uint64_t budget) {
    testing_support::TempFolder folder;
    WString path = folder.write("main.wsp", script);
    ScriptRunner runner;
    RunHost& start = *runner.host;
    start.consoleErrors = true;
    runner.statementBudget = budget;
    runner.instantWaits = true;
    ScriptImage image;
    image.consoleErrors = true;
    image.builtinLookup = &runner;
    ::testing::internal::CaptureStdout();
    bool ready = load_script(image, path) && tokenize_all_lines(image, path) &&
                 !check_block_structure(image, runner) && !build_function_table(image, runner);
    if (ready) run_script(image, runner);
    Outcome outcome{::testing::internal::GetCapturedStdout(), start.exitReason};
    free_script_image(image);
    EXPECT_TRUE(ready) << outcome.output;
    return outcome;
}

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
