// Timers of the run loop: registration, removal and the scan that calls their functions.
#include "engine/calls.h"
#include "engine/script_runner.h"
#include "platform/platform.h"

namespace wisp {

namespace {
constexpr uint32_t kDefaultIntervalMs = 250;
}

// Keeps one entry per function name: registering a name again updates its entry and also revives
// one marked as removed but not yet erased. Returns false if no such function exists.
bool ScriptRunner::timer_register(const WString& upperName, int32_t interval) {
    if (!find_function(upperName)) return false;
    // Zero and negative intervals fall back to the default, so the cast never sees a negative
    // number.
    uint32_t ms = interval > 0 ? uint32_t(interval) : kDefaultIntervalMs;
    uint32_t now = platform::tick_count();
    for (ScriptTimer& timer : timers) {
        if (timer.functionName != upperName) continue;
        timer.removed = false;
        timer.interval = ms;
        // While its handler runs, a timer keeps the start time that scan_timers gave it.
        if (!timer.running) timer.lastFired = now;
        frame().extendedValue.set_int32(1);
        return true;
    }
    ScriptTimer& timer = timers.emplace_back();
    timer.functionName = upperName;
    timer.lastFired = now;
    timer.interval = ms;
    return true;
}

// Only marks entries, because a handler may call this while scan_timers holds a reference into the
// deque. Null picks the last entry; the result counts the timers still active.
int32_t ScriptRunner::timer_unregister(const WString* upperName) {
    if (timers.empty()) return 0;
    if (!upperName) {
        timers.back().removed = true;
    } else {
        for (ScriptTimer& timer : timers)
            if (timer.functionName == *upperName) timer.removed = true;
    }
    int32_t active = 0;
    for (const ScriptTimer& timer : timers) active += timer.removed ? 0 : 1;
    return active;
}

bool ScriptRunner::scan_timers() {
    timerScanActive = true;
    uint32_t now = platform::tick_count();
    bool fired = false;
    // By index: a handler may register timers (appended; deque elements do not move).
    for (size_t i = 0; i < timers.size() && state != RS_TERMINATING; ++i) {
        ScriptTimer& timer = timers[i];
        if (timer.removed) continue;
        uint32_t elapsed = now - timer.lastFired;
        // After the tick counter wraps, the unsigned difference still holds: from 0xFFFFFFF0 to
        // 0x10 it is 32, counted here as 31.
        if (now < timer.lastFired) --elapsed;
        if (elapsed < timer.interval) continue;
        fired = true;
        // Set before the call, so the handler's own run time counts towards the next interval.
        timer.lastFired = now;
        timer.running = true;
        if (const UserFunction* function = find_function(timer.functionName))
            run_function_body(*this, *function, true, nullptr);
        timer.running = false;
    }
    // Going backwards, an erase shifts only entries already checked.
    for (size_t i = timers.size(); i-- > 0;)
        if (timers[i].removed) timers.erase(timers.begin() + ptrdiff_t(i));
    timerScanActive = false;
    return fired;
}

}  // namespace wisp
