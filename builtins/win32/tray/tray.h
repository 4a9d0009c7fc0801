// The tray family's entry for start-up: the tray state on the main window, and the icon unless asked for none.
#pragma once

namespace wisp {

class ScriptRunner;

// Creates the tray state (menu, 750 ms timer, message handler) on the runner's main window and
// shows the icon when `showIcon`; the runner's teardown removes it all.
void tray_start(ScriptRunner& runner, bool showIcon);

}  // namespace wisp
