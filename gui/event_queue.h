// The event queue of script windows and the call of event functions; the tray delivers its
// events through the same pieces.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>

#include "base/wstring.h"
#include "engine/script_runner.h"

namespace wisp::gui {

// One user action: a control identifier (3 and above) or a negative window event code.
struct GuiEvent {
    int32_t code = 0;
    WString function;  // upper-case name of the script function to call; may be empty
    HWND window = nullptr;
    HWND control = nullptr;
    int32_t x = 0;
    int32_t y = 0;
};

// First in, first out. Polling idles on an empty queue: the first 100 empty polls in a row
// yield the processor, later ones sleep 10 ms.
class EventQueue {
public:
    void push(GuiEvent event) { events_.push_back(std::move(event)); }
    bool pop(GuiEvent& out);
    // pop, idling first when the queue is empty.
    bool poll(GuiEvent& out);
    bool empty() const { return events_.empty(); }
    size_t size() const { return events_.size(); }
    void clear() { events_.clear(); }

private:
    std::deque<GuiEvent> events_;
    int32_t emptyPolls_ = 0;
};

// The read-only event values a callback sees (names without the '@' marker, upper case).
struct EventValue {
    const char16_t* upperName;
    Variant value;
};

// Sets one event value.
void set_event_value(ScriptRunner& runner, const EventValue& value);

// Sets the event values and calls the script function `upperName` with no arguments; false
// when no such function exists. `busy` is set during the call (the "inside an event function"
// flag that keeps the run loop from dispatching the next event meanwhile).
bool call_event_function(ScriptRunner& runner, const WString& upperName, std::initializer_list<EventValue> values,
                         bool& busy);

}  // namespace wisp::gui
