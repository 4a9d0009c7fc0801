// Window waits: until a window exists, closes, becomes active or inactive, or the time-out passes.
#include <windows.h>

#include <cmath>

#include "builtins/win32/windows/window_bindings.h"
#include "builtins/win32/windows/window_search.h"
#include "engine/script_runner.h"

namespace wisp {

namespace {

// Four script waits share one template, window_wait, which packs the call's arguments into a
// WindowWait on its stack and gives runner.wait a test with a pointer to it. Each run of the test
// puts those arguments back into the runner's WindowSearch slot, searches, and leaves the search
// code in the record. Once the wait ends, the template turns that code into an error value, a
// window handle or 1. A wait that ends unsatisfied keeps the preset result 0.
enum class WaitFor { Exists, Closed, Active, Inactive };

// A wait's own copy of its arguments: callbacks that run meanwhile search with theirs.
struct WindowWait {
    WaitFor kind;
    Variant title;
    WString text;
    int32_t code = 0;  // < 0: a malformed descriptor
};

bool window_wait_test(ScriptRunner& runner, void* context) {
    WindowWait& wait = *static_cast<WindowWait*>(context);
    WindowSearch& state = window_search(runner);
    state.title = wait.title;
    state.text = wait.text;
    const bool activity = wait.kind == WaitFor::Active || wait.kind == WaitFor::Inactive;
    wait.code = activity ? window_is_active(runner) : find_window(runner, true);
    // Ends the wait at once; window_wait then tells this end from a real match by the negative
    // code.
    if (wait.code < 0) return true;
    switch (wait.kind) {
        case WaitFor::Exists:
        case WaitFor::Active:
            return wait.code > 0;
        case WaitFor::Closed:
        case WaitFor::Inactive:
            return wait.code == 0;
    }
    return false;
}

// Whole seconds only: 2.9 gives 2000, and 0.9 gives 0 like a missing or negative value. The
// largest product computed is 4294966000, which fits 32 bits.
uint32_t timeout_ms(std::span<Variant> args) {
    if (args.size() < 3) return 0;
    double seconds = std::trunc(args[2].to_double());
    // Written as a negation so that NaN also gives 0.
    if (!(seconds > 0)) return 0;
    return seconds >= 4294967.0 ? 0xFFFFFFFFu : uint32_t(seconds) * 1000;
}

template <WaitFor Kind>
int32_t window_wait(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    WindowWait wait{Kind, args[0], args.size() > 1 ? args[1].text() : WString()};
    result.set_int32(0);
    WaitRecord record;
    record.test = &window_wait_test;
    record.context = &wait;
    record.timeoutMs = timeout_ms(args);
    if (runner.wait(record) != WaitEnd::Satisfied) return kBuiltinDone;
    if (wait.code < 0) {
        // A code of -2 becomes error value 2, and the result stays 0.
        set_call_error(runner, -wait.code);
    } else if (Kind == WaitFor::Exists || Kind == WaitFor::Active) {
        result.set_handle(handle_value(window_search(runner).lastFound));
    } else {
        result.set_int32(1);
    }
    window_delay(runner);
    return kBuiltinDone;
}

const BuiltinBinding kBindings[] = {
    {BuiltinRole::window_wait_exists, &window_wait<WaitFor::Exists>},
    {BuiltinRole::window_wait_closed, &window_wait<WaitFor::Closed>},
    {BuiltinRole::window_wait_active, &window_wait<WaitFor::Active>},
    {BuiltinRole::window_wait_inactive, &window_wait<WaitFor::Inactive>},
};

}  // namespace

std::span<const BuiltinBinding> window_wait_bindings() { return kBindings; }

}  // namespace wisp
