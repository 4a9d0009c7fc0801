// Events: polling the queue, the event functions of windows and controls, event-only triggers.
#include "builtins/win32/gui/gui_family.h"
#include "platform/platform.h"

namespace wisp::gui {

// Gives a script two ways to learn of GUI activity, both working on the GuiState that belongs to
// the runner. event_next takes one event per call from its queue, but refuses to while the
// guiOnEvent option is set. The two setters store an upper-cased function name in a window or
// control record, and an empty name clears it. event_control_trigger works from the other end: it
// puts an event for an event-only control into that same queue.
int32_t event_next(ScriptRunner& runner, Args args, Variant& result) {
    GuiState& gui = state_of(runner);
    result.set_int32(0);
    if (runner.options.guiOnEvent) {
        set_call_error(runner, 1);
        return kBuiltinDone;
    }
    GuiEvent event;
    bool got = gui.queue.poll(event);
    // Without mode 1 the script gets only the code, and 0 when nothing was waiting. The array form
    // does not look at got, so it has five elements even after an empty poll.
    if (number_or(args, 0, 0) != 1) {
        if (got) result.set_int32(event.code);
        return kBuiltinDone;
    }
    const int32_t size = 5;
    result.set_array(ArrayBlock::create(std::span<const int32_t>(&size, 1)));
    ArrayBlock& list = *result.array();
    list.element(0).set_int32(event.code);
    list.element(1).set_handle(uint32_t(uintptr_t(event.window)));
    list.element(2).set_handle(uint32_t(uintptr_t(event.control)));
    list.element(3).set_int32(event.x);
    list.element(4).set_int32(event.y);
    return kBuiltinDone;
}

int32_t window_set_event_function(ScriptRunner& runner, Args args, Variant& result) {
    GuiState& gui = state_of(runner);
    result.set_int32(0);
    int32_t code = args[0].to_int32();
    WString name;
    if (!function_argument(runner, args[1], name)) return kBuiltinDone;
    WindowRecord* w = window_argument(gui, args, 2);
    if (!w || code < -kWindowEventCount || code > -1) return kBuiltinDone;
    // Codes run from -kWindowEventCount to -1 and slots from 0 up, so the lowest code lands in
    // slot 0 and -1 in the last slot.
    w->eventFunctions[code + kWindowEventCount] = name;
    result.set_int32(1);
    return kBuiltinDone;
}

int32_t control_set_event_function(ScriptRunner& runner, Args args, Variant& result) {
    GuiState& gui = state_of(runner);
    result.set_int32(0);
    WString name;
    if (!function_argument(runner, args[1], name)) return kBuiltinDone;
    ControlRecord* c = gui.control(args[0].to_int32());
    if (!c) return kBuiltinDone;
    c->eventFunction = name;
    result.set_int32(1);
    return kBuiltinDone;
}

int32_t event_control_trigger(ScriptRunner& runner, Args args, Variant& result) {
    GuiState& gui = state_of(runner);
    ControlRecord* c = gui.control(args[0].to_int32());
    result.set_int32(0);
    if (!c || c->kind != Kind::event_only) return kBuiltinDone;
    // Data is stored before the event is queued, and leaving it out resets it to 0 instead of
    // keeping the value of an earlier trigger.
    if (argument_given(args, 1)) c->data = args[1];
    else c->data.set_int32(0);
    int32_t id = args[0].to_int32() < 0 ? gui.lastControlId : args[0].to_int32();
    result.set_int32(gui.queue_control_event(id, 0) ? 1 : 0);
    return kBuiltinDone;
}

}  // namespace wisp::gui
