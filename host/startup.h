// Start-up: the command line, the script's acquisition and preparation, and the process exit code.
#pragma once

#include <cstdint>
#include <vector>

#include "base/wstring.h"

namespace wisp {

enum LaunchMode : int32_t {
    LAUNCH_REFUSE = 0,
    LAUNCH_INLINE_TEXT = 1,
    LAUNCH_SOURCE_FILE = 2,
    LAUNCH_NAMED_FILE = 3,
    LAUNCH_EMBEDDED = 4,
};

enum ExitReason : int32_t {
    EXIT_END_OF_SCRIPT = 0,
    EXIT_BY_STATEMENT = 1,
    EXIT_BY_TRAY_MENU = 2,
    EXIT_BY_LOGOFF = 3,
    EXIT_BY_SHUTDOWN = 4,
};

// Process-wide start-up state.
struct StartupState {
    WString scriptPath;
    WString scriptFileName;
    WString scriptFolder;
    LaunchMode launchMode = LAUNCH_EMBEDDED;
    bool noTrayIcon = false;
    WString inlineScriptText;
    bool consoleErrors = false;
    bool debugEcho = false;
    bool pathChosenByDialog = false;
    int32_t exitCode = 0;
    ExitReason exitReason = EXIT_END_OF_SCRIPT;
    uintptr_t instanceHandle = 0;
    uintptr_t mainWindow = 0;
    uintptr_t mainEdit = 0;
    uint16_t mainClassAtom = 0;
    uint32_t savedForegroundLockTimeout = 0;
    int32_t themeQueryResult = 0;
    volatile bool exitRequested = false;    // set by the main window on close; the run loop polls it
    std::vector<uint32_t> pendingHotkeys;   // hotkey ids queued by the main window for the run loop
    WString commandLineTail;                // the predefined raw command-line variable
    std::vector<WString> scriptArguments;   // the predefined argument array, without its count
};

StartupState& startup_state();

// The command-line switches in their fixed order; spellings compared case-insensitively.
// X(role, spelling, consumed tokens)
#define WISP_SWITCHES(X)                              \
    X(switch_console_errors, "/console", 1)          \
    X(switch_debug_echo, "/echo", 1)                 \
    X(switch_inline_script, "/code", 2)              \
    X(switch_script_file, "/file", 2)

enum SwitchRole : int32_t {
#define WISP_SWITCH_ENUM(role, spelling, tokens) role,
    WISP_SWITCHES(WISP_SWITCH_ENUM)
#undef WISP_SWITCH_ENUM
};
// The spelling of a switch, e.g. "/console".
const char* switch_spelling(SwitchRole role);

// Names of the two predefined variables (without the marker).
constexpr const char* kCommandLineTextName = "ARGSTEXT";
constexpr const char* kCommandLineArgsName = "ARGS";

// Splits a command-line tail into tokens (quotes, doubled quotes, empty arguments).
std::vector<WString> split_command_line(const WString& tail);
// Applies the switches and fills the start-up state.
void parse_command_line(StartupState& state, const WString& tail, bool carriesCompiledScript);

// The whole start sequence; returns the process exit code.
int process_entry(const WString& commandLineTail);

}  // namespace wisp
