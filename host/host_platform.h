// Start-up services that are one platform's by nature: main window, dialogs, elevation, foreground lock.
#pragma once

#include <cstdint>

#include "base/wstring.h"

namespace wisp {
class ScriptRunner;
}

namespace wisp::host_platform {

// The foreground-lock time-out is read and set to 0 at start, restored at exit.
uint32_t save_and_clear_foreground_lock();
void restore_foreground_lock(uint32_t saved);

// The optional start-up query (whether visual themes are active); 0 when unavailable.
// The library it loads is released by release_theme_query().
int32_t theme_query();
void release_theme_query();

// The system Open File dialog for a script; false when cancelled.
bool choose_script_file(WString& path);

// Full path, trailing backslash dropped, long form.
WString normalise_script_path(const WString& path);

// The administrator test and the elevated relaunch.
bool is_administrator();
void relaunch_elevated(const WString& parameters, const WString& workingDirectory);

// The packer's pieces: the interpreter beside the running program (wisp.exe, wisp-host), and
// the version resource naming the script that a packed program gets (none in wisp-host).
WString default_interpreter();
bool stamp_version(const WString& program, const WString& scriptPath);

// The hidden main window and its class; false on failure.
bool create_main_window();
void destroy_main_window();
// The tray state on the main window, with its icon when `showIcon` (none in wisp-host).
void start_tray(ScriptRunner& runner, bool showIcon);

// The inspect switch: the window and control tree on standard output, or with `pointer` what
// is under the mouse pointer once a second (`reports` times; 0: until the process is ended).
// Returns the exit code.
int32_t run_inspector(bool pointer, int32_t reports);

}  // namespace wisp::host_platform
