// Test helper: runs a script text on a fresh runner and hands back what it printed.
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

// `prepare` may set knobs and hooks on the runner before the run.
template <class Prepare>
std::string run_script_text(const std::string& script, Prepare prepare) {
    TempFolder folder;
    WString path = folder.write("main.wsp", script);
    ScriptRunner runner;
    runner.host->consoleErrors = true;
    prepare(runner);
    ScriptImage image;
    image.consoleErrors = true;
    image.builtinLookup = &runner;
    ::testing::internal::CaptureStdout();
    bool ready = load_script(image, path) && tokenize_all_lines(image, path) &&
                 !check_block_structure(image, runner) && !build_function_table(image, runner);
    if (ready) run_script(image, runner);
    std::string output = ::testing::internal::GetCapturedStdout();
    free_script_image(image);
    EXPECT_TRUE(ready) << output;
    return output;
}

}  // namespace wisp::testing_support
