// Test helper: loads a script from a temporary folder and reads back the one error it reported.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "frontend/script_image.h"
#include "frontend/source_loader.h"
#include "temp_folder.h"

namespace wisp::testing_support {

// The code and line of a console error report "path(line[,col]): error N: ...", or 0/0.
struct ReportedError {
    int code = 0;
    int line = 0;
    std::string text;  // the whole report
};

inline ReportedError parse_report(const std::string& out) {
    ReportedError e;
    e.text = out;
    size_t at = out.find("): error ");
    if (at == std::string::npos) return e;
    e.code = std::atoi(out.c_str() + at + 9);
    size_t open = out.rfind('(', at);
    if (open != std::string::npos) e.line = std::atoi(out.c_str() + open + 1);
    return e;
}

struct LoadOutcome {
    bool ok = false;
    ReportedError error;
    std::vector<std::pair<std::string, int>> lines;  // text and lineInFile of each logical line
};

// Loads `main` from `folder` with console errors on; `image` may be prepared by the caller.
inline LoadOutcome load_from(const TempFolder& folder, const std::string& main, ScriptImage& image) {
    image.consoleErrors = true;
    ::testing::internal::CaptureStdout();
    LoadOutcome outcome;
    outcome.ok = load_script(image, folder.path(main));
    outcome.error = parse_report(::testing::internal::GetCapturedStdout());
    for (const SourceLine& line : image.lines) outcome.lines.emplace_back(to_utf8(line.text), line.lineInFile);
    return outcome;
}

inline LoadOutcome load_text(const std::string& bytes) {
    TempFolder folder;
    folder.write("main.wsp", bytes);
    ScriptImage image;
    return load_from(folder, "main.wsp", image);
}

}  // namespace wisp::testing_support
