// Message pump of wisp-host: there are no window messages and no windows.
#include <sched.h>

#include "platform/message_pump.h"

namespace wisp::platform {

void set_message_filter(MessageFilter) {}
bool pump_messages() { return false; }
void post_quit_and_drain() {}
void yield_processor() { sched_yield(); }
bool window_title(uintptr_t, WString&) { return false; }
bool set_window_title(uintptr_t, const WString&) { return false; }

}  // namespace wisp::platform
