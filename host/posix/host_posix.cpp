// Start-up services on POSIX: no desktop, so no window, dialog, elevation or foreground lock.
#include "host/host_platform.h"
#include "platform/platform.h"

namespace wisp::host_platform {

// Answers the start-up calls on a system without a desktop: theme, foreground lock and tray do
// nothing, the file dialog counts as cancelled, and the path functions do real work.
int32_t theme_query() { return 0; }
void release_theme_query() {}
uint32_t save_and_clear_foreground_lock() { return 0; }
void restore_foreground_lock(uint32_t) {}
bool choose_script_file(WString&) { return false; }

WString normalise_script_path(const WString& path) {
    WString full = platform::full_path(path);
    // A lone separator, the root, is kept; /a/b/ becomes /a/b.
    if (full.length() > 1 && platform::is_path_separator(full.back())) full.resize(full.length() - 1);
    return full;
}

bool is_administrator() { return false; }
void relaunch_elevated(const WString&, const WString&) {}
WString default_interpreter() {
    WString self = platform::executable_path();
    return self.substr(0, platform::file_name_start(self)) + u"wisp-host";
}

// Reports success, since pack takes false as a failed write.
bool stamp_version(const WString&, const WString&) { return true; }

// load_and_run goes on to run the script only on true.
bool create_main_window() { return true; }
void destroy_main_window() {}
void start_tray(ScriptRunner&, bool) {}

int32_t run_inspector(bool, int32_t) {
    platform::write_stderr(WString(u"the inspector needs the Windows build\n"));
    return 1;
}

}  // namespace wisp::host_platform
