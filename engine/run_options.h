// RunOptions: the values of the run-time options, one field per option (the options built-in
// reads and sets them through builtins/table/option_list.h; each consuming family reads its field).
#pragma once

#include <cstdint>

namespace wisp {

// Start values are the options' defaults; builtins/table/option_list.h holds the spellings and
// the descriptors (a unit test keeps the two in step).
struct RunOptions {
    // Coordinate modes: 0 relative to the active window, 1 the screen, 2 its client area.
    int32_t caretCoordMode = 1;
    int32_t mouseCoordMode = 1;
    int32_t pixelCoordMode = 1;
    // Texts: %NAME% environment references; $NAME$ and @NAME@ variable and macro references.
    bool expandEnvInStrings = false;
    bool expandVarsInStrings = false;
    // Assignment does not create variables (error 121).
    bool mustDeclare = false;
    // A fatal error gives exit code 0x7FFFF000 + its number.
    bool errorExitCode = false;
    // Script windows (GUI state).
    bool guiEscapeCloses = true;
    int32_t guiLayoutMode = 1;
    char16_t guiSeparator = u'|';
    int32_t guiEventOptions = 0;
    bool guiOnEvent = false;
    int32_t guiResizeDefault = 0;
    // Mouse pauses, ms.
    int32_t mouseClickDelay = 10;
    int32_t mouseClickDownDelay = 10;
    int32_t mouseDragDelay = 250;
    // Keystroke sender: pauses in ms, and how it treats the keyboard's state.
    int32_t keyDelay = 5;
    int32_t keyDownDelay = 5;
    bool keysStoreState = true;
    bool keysAttachForeground = false;
    // Wait of TCP accept and receive, ms.
    int32_t tcpTimeout = 100;
    // Tray icon and menu. `trayMenuOptions` bits 0-3 switch off, in order: the standard items,
    // automatic ticks, the default item on double-click, radio groups.
    bool trayPauseOnMenu = true;
    bool trayTipShowsLine = false;
    bool trayIconHide = false;
    int32_t trayMenuOptions = 0;
    bool trayOnEvent = false;
    // Window search and window functions; the title match mode is +-1 to +-4.
    bool winSearchHiddenText = false;
    bool winSearchChildren = false;
    int32_t windowReserved = 1;
    int32_t winTitleMatchMode = 1;
    int32_t winWaitDelay = 250;  // pause after window operations and satisfied waits, ms

    // Not an option: the console switch for UTF-8 sets it.
    bool consoleUtf8 = false;  // console output and input in UTF-8 instead of the ANSI code page
};

}  // namespace wisp
