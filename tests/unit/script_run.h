// Test helper: runs a script on a fresh runner and captures what it prints.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/script_runner.h"
#include "frontend/block_check.h"
#include "frontend/function_table_builder.h"
#include "frontend/source_loader.h"
#include "frontend/tokenizer.h"
#include "host/startup.h"
#include "temp_folder.h"

namespace wisp::testing_support {

struct Outcome {
    std::string output;
    ExitReason reason = EXIT_END_OF_SCRIPT;
};

// Runs `script` on `runner` (errors to the console).
inline Outcome run_on(ScriptRunner& runner, const std::string& script) {
    testing_support::TempFolder folder;
    WString path = folder.write("main.wsp", script);
    runner.host->consoleErrors = true;
    ScriptImage image;
    image.consoleErrors = true;
    image.builtinLookup = &runner;
    ::testing::internal::CaptureStdout();
    bool ready = load_script(image, path) && tokenize_all_lines(image, path) &&
                 !check_block_structure(image, runner) && !build_function_table(image, runner);
    if (ready) run_script(image, runner);
    Outcome outcome{::testing::internal::GetCapturedStdout(), runner.host->exitReason};
    free_script_image(image);
    EXPECT_TRUE(ready) << outcome.output;
    return outcome;
}

// Runs `script` on a fresh runner with the given budget and instant waits.
inline Outcome run(const std::string& script, uint64_t budget) {
    ScriptRunner runner;
    runner.statementBudget = budget;
    runner.instantWaits = true;
    return run_on(runner, script);
}

}  // namespace wisp::testing_support
