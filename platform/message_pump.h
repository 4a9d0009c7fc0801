// The message-pump seam of the run loop: taking queued window messages, the main window's title.
#pragma once

#include <cstdint>

#include "base/wstring.h"

namespace wisp::platform {

// A filter that may consume a message before it is translated and dispatched (GUI accelerators
// and dialog navigation); `message` points at the system's message record. True = consumed.
using MessageFilter = bool (*)(void* message);
void set_message_filter(MessageFilter filter);

// Takes every queued message of this thread and dispatches it; true when the quit message was
// taken (pumping stops there).
bool pump_messages();

// Posts the quit message and dispatches what remains until the queue reports it.
void post_quit_and_drain();

// Gives up the rest of the time slice (Sleep(0)).
void yield_processor();

// The title of a window; false when this build has no windows.
bool window_title(uintptr_t window, WString& title);
bool set_window_title(uintptr_t window, const WString& title);

}  // namespace wisp::platform
