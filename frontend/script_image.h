// ScriptImage: the loaded script (logical lines with origins, include lists, token lines, functions).
#pragma once

#include <cstdint>
#include <vector>

#include "frontend/function_table.h"
#include "frontend/token.h"
#include "base/wstring.h"

namespace wisp {

// How the front end reaches the built-in table and the start-up function list.
struct BuiltinLookup {
    virtual ~BuiltinLookup() = default;
    virtual int32_t find_builtin(const WString& upper_name) const = 0;  // row index or -1
    virtual void register_start_function(const WString& name) = 0;
};

struct SourceLine {
    WString text;
    int32_t lineInFile = 0;  // physical line (1-based) where the logical line starts
    int32_t fileIndex = 0;   // index into includeFiles; -1 for the command-line script
};

constexpr int32_t kMaxLineLength = 4094;
constexpr int32_t kMaxPath = 260;
constexpr int32_t kMaxIncludeDepth = 47;
// The bound on what one load reads, every inclusion counted: files opened, physical lines, bytes.
constexpr int32_t kMaxScriptLoads = 8192;
constexpr int64_t kMaxScriptLines = int64_t(1) << 21;
constexpr uint64_t kMaxScriptBytes = uint64_t(64) << 20;
constexpr int32_t kErrorCaptionId = 102;

struct ScriptImage {
    bool noTray = false;
    bool requireAdmin = false;
    bool directiveFlagC = false;
    bool consoleErrors = false;
    BuiltinLookup* builtinLookup = nullptr;

    std::vector<SourceLine> lines;       // logical line N is lines[N - 1]
    std::vector<WString> includeFiles;   // full paths; index = fileIndex
    std::vector<int32_t> includeCounts;  // loads per include file
    std::vector<WString> includeSearchDirs;
    std::vector<TokenLine> tokenLines;   // entry N belongs to logical line N; entry 0 is empty
    FunctionTable functions;
    int32_t errorCaptionId = kErrorCaptionId;
    int32_t includeDepth = 0;
    int32_t loadedFiles = 0;   // files opened so far, against kMaxScriptLoads
    int64_t loadedLines = 0;   // physical lines read so far, against kMaxScriptLines
    uint64_t loadedBytes = 0;  // bytes read so far, against kMaxScriptBytes

    int32_t line_count() const { return int32_t(lines.size()); }
    // Origin and text of a logical line; -1 / nullptr outside 1..line_count().
    const SourceLine* line(int32_t number) const {
        return number >= 1 && number <= line_count() ? &lines[size_t(number - 1)] : nullptr;
    }
};

}  // namespace wisp
