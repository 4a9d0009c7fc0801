// RunHost: what the process around a run gives the runner (the script's facts, the main window)
// and what the run hands back (exit code and reason).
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

// Names of the two predefined variables (without the marker).
constexpr const char* kCommandLineTextName = "ARGSTEXT";
constexpr const char* kCommandLineArgsName = "ARGS";

// The class of the hidden main window, whose procedure the host owns; the notification
// windows of the dialogs family are made of it too.
constexpr char16_t kMainWindowClassName[] = u"WispMainWindow";

struct RunHost {
    // The script and how it was launched.
    WString scriptPath;
    WString scriptFileName;
    WString scriptFolder;
    LaunchMode launchMode = LAUNCH_EMBEDDED;
    bool consoleErrors = false;  // errors go to standard output instead of a message box
    bool debugEcho = false;      // console output also goes to the debugger
    WString commandLineTail;                // the predefined raw command-line variable
    std::vector<WString> scriptArguments;   // the predefined argument array, without its count

    // The hidden main window (0 when none), closed by `closeMainWindow` when the outermost run
    // ends; `exitRequested` is set when it is asked to close, and the run loop polls it.
    uintptr_t mainWindow = 0;
    void (*closeMainWindow)() = nullptr;
    volatile bool exitRequested = false;
    // Families that take messages of the main window (hotkeys, the tray) add a handler: true
    // when it took the message, with the window procedure's `result`.
    using MessageHandler = bool (*)(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t& result);
    std::vector<MessageHandler> messageHandlers;
    // Published by the tray family for the macros: the icon is in the notification area; it flashes.
    bool trayIconShown = false;
    bool trayIconFlashing = false;

    // What the run hands back.
    int32_t exitCode = 0;
    ExitReason exitReason = EXIT_END_OF_SCRIPT;
};

}  // namespace wisp
