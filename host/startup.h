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
    bool inspect = false;         // the inspect switch: list windows instead of running a script
    bool inspectPointer = false;  // its pointer form
    int32_t inspectReports = 0;   // reports of the pointer form; 0: until ended
};

StartupState& startup_state();

// The command-line switches in their fixed order; spellings compared case-insensitively.
// X(role, spelling, consumed tokens)
#define WISP_SWITCHES(X)                              \
    X(switch_console_errors, "/console", 1)          \
    X(switch_debug_echo, "/echo", 1)                 \
    X(switch_console_utf8, "/utf8", 1)               \
    X(switch_inspect, "/inspect", 1)                 \
    X(switch_inline_script, "/code", 2)              \
    X(switch_script_file, "/file", 2)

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
// Applies the switches and fills the start-up state.
void parse_command_line(StartupState& state, const WString& tail, bool carriesCompiledScript);

// The whole start sequence; returns the process exit code.
int process_entry(const WString& commandLineTail);

}  // namespace wisp
