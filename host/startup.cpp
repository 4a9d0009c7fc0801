// The start sequence: command line, script acquisition, preparation, run and clean-up.
#include "host/startup.h"

#include "host/host_platform.h"
#include "platform/platform.h"

namespace wisp {

StartupState& startup_state() {
    static StartupState state;
    return state;
}

int process_entry(const WString& commandLineTail) {
    StartupState& state = startup_state();
    state.savedForegroundLockTimeout = host_platform::save_and_clear_foreground_lock();
    parse_command_line(state, commandLineTail, false);
    host_platform::restore_foreground_lock(state.savedForegroundLockTimeout);
    return state.exitCode;
}

}  // namespace wisp
