// Start-up: the command line, the script's acquisition and preparation, and the process exit code.
#pragma once

#include <cstdint>
#include <vector>

#include "base/wstring.h"
#include "engine/run_host.h"

namespace wisp {

// Process-wide start-up state: what the main run is given (RunHost) and what only start-up uses.
struct StartupState : RunHost {
    bool noTrayIcon = false;
    WString inlineScriptText;
    bool pathChosenByDialog = false;
    bool consoleUtf8 = false;  // the run option of the same name, from its switch
    uintptr_t instanceHandle = 0;
    uintptr_t mainEdit = 0;
    uint16_t mainClassAtom = 0;
    uint32_t savedForegroundLockTimeout = 0;
    int32_t themeQueryResult = 0;
    bool checkOnly = false;     // load and check the script, run nothing
    bool traceLines = false;    // each line goes to standard error before it runs
    WString misplacedSwitch;    // a switch-like token where the script's path belongs
    bool inspect = false;         // the inspect switch: list windows instead of running a script
    bool inspectPointer = false;  // its pointer form
    int32_t inspectReports = 0;   // reports of the pointer form; 0: until ended
};

StartupState& startup_state();

// The command-line switches, given in any order before the script (each at most once); the
// source switches /code and /file end the list. Spellings are compared case-insensitively.
// X(role, spelling, consumed tokens)
#define WISP_SWITCHES(X)                              \
    X(switch_console_errors, "/console", 1)          \
    X(switch_debug_echo, "/echo", 1)                 \
    X(switch_console_utf8, "/utf8", 1)               \
    X(switch_inspect, "/inspect", 1)                 \
    X(switch_inline_script, "/code", 2)              \
    X(switch_script_file, "/file", 2)                \
    X(switch_check_only, "/check", 1)                \
    X(switch_trace_lines, "/trace", 1)

// The word after the inspect switch that selects its pointer form.
constexpr const char* kInspectPointerWord = "pointer";

enum SwitchRole : int32_t {
#define WISP_SWITCH_ENUM(role, spelling, tokens) role,
    WISP_SWITCHES(WISP_SWITCH_ENUM)
#undef WISP_SWITCH_ENUM
};
// The spelling of a switch, e.g. "/console".
const char* switch_spelling(SwitchRole role);

// Splits a command-line tail into tokens (quotes, doubled quotes, empty arguments).
std::vector<WString> split_command_line(const WString& tail);
// Applies the switches and fills the start-up state. A switch-like token in the script's place
// (a repeated switch, or "/" and letters only) is kept in `misplacedSwitch` instead of the path.
void parse_command_line(StartupState& state, const WString& tail, bool carriesCompiledScript);

// The whole start sequence; returns the process exit code.
int process_entry(const WString& commandLineTail);

}  // namespace wisp
