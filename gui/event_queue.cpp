// The event queue and the call of event functions.
#include "gui/event_queue.h"

#include "engine/calls.h"
#include "engine/variables.h"

namespace wisp::gui {

namespace {
// Hands queued events out in order, slows down the polling of an empty queue, and runs a script
// function with its event values set beforehand and the busy flag held for the call.
constexpr int32_t kYieldingPolls = 100;
constexpr DWORD kIdleSleepMs = 10;
}  // namespace

bool EventQueue::pop(GuiEvent& out) {
    if (events_.empty()) return false;
    out = std::move(events_.front());
    events_.pop_front();
    emptyPolls_ = 0;
    return true;
}

bool EventQueue::poll(GuiEvent& out) {
    if (pop(out)) return true;
    // The count rises before the test: empty polls 1 to 100 pass 0, the 101st sleeps 10 ms.
    Sleep(++emptyPolls_ > kYieldingPolls ? kIdleSleepMs : 0);
    return false;
}

void set_event_value(ScriptRunner& runner, const EventValue& v) {
    runner.variables->set(LOOKUP_GLOBAL, 0, v.value, WString(u"@") + v.upperName);
}

bool call_event_function(ScriptRunner& runner, const WString& upperName, std::initializer_list<EventValue> values,
                         bool& busy) {
    const UserFunction* function = runner.find_function(upperName);
    if (!function) return false;
    for (const EventValue& v : values) set_event_value(runner, v);
    busy = true;
    try {
        run_function_body(runner, *function, true, nullptr);
    } catch (...) {
        // Cleared on a throw too, or event_step would refuse all later events.
        busy = false;
        throw;
    }
    busy = false;
    return true;
}

}  // namespace wisp::gui
