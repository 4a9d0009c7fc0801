// Built-ins of the runner: timers, pause, error and extended values, exit handlers, main window title.
#include "errors/error_codes.h"
#include "builtins/api.h"
#include "engine/script_runner.h"
#include "platform/message_pump.h"
#include "platform/platform.h"

namespace wisp {

namespace {

// Timer and exit handler names all pass through here, so adding and removing match whatever the
// letter case.
WString upper_name(const Variant& v) { return platform::upper_cased(v.text()); }

int32_t timer_register(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    // A missing interval is passed on as 0.
    int32_t interval = args.size() > 1 ? args[1].to_int32() : 0;
    // Only a failure writes the result; on success it keeps the value it had on entry.
    if (!runner.timer_register(upper_name(args[0]), interval)) result.set_int32(0);
    return kBuiltinDone;
}

int32_t timer_unregister(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    if (args.empty()) {
        // Without a name the runner gets a null pointer rather than an empty name, which keeps the
        // two cases apart.
        result.set_int32(runner.timer_unregister(nullptr));
    } else {
        WString name = upper_name(args[0]);
        result.set_int32(runner.timer_unregister(&name));
    }
    return kBuiltinDone;
}

int32_t pause_milliseconds(ScriptRunner& runner, std::span<Variant> args, Variant&) {
    int32_t ms = args[0].to_int32();
    // Zero and negative times give up the processor once and never enter the runner's wait, so the
    // unsigned conversion below only sees values from 1 up.
    if (ms < 1) {
        platform::yield_processor();
        return kBuiltinDone;
    }
    WaitRecord pause;
    pause.timeoutMs = uint32_t(ms);
    runner.wait(pause);
    return kBuiltinDone;
}

int32_t error_value_assign(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    // The values go straight into the runner's current call frame, and each has its own flag
    // marking it as set. The extended pair is touched only when a second argument is given.
    CallFrame& frame = runner.frame();
    frame.errorValue = args[0].to_int32();
    frame.errorSet = true;
    if (args.size() > 1) {
        frame.extendedValue.set_int32(args[1].to_int32());
        frame.extendedSet = true;
    }
    // The third argument becomes the call's own result, so a script can set the error and return a
    // value in one expression.
    if (args.size() > 2) result = args[2];
    return kBuiltinDone;
}

int32_t extended_value_assign(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    CallFrame& frame = runner.frame();
    // Unlike error_value_assign, this leaves the frame's error value and its flag alone.
    frame.extendedValue.set_int32(args[0].to_int32());
    frame.extendedSet = true;
    if (args.size() > 1) result = args[1];
    return kBuiltinDone;
}

int32_t exit_handler_add(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    // Outcome 0 turns the result into 0, outcome 2 keeps the result and sets the extended value to
    // 1, and other outcomes change nothing.
    int32_t outcome = runner.exit_handler_add(upper_name(args[0]));
    if (outcome == 0) result.set_int32(0);
    else if (outcome == 2) set_call_extended(runner, 1);
    return kBuiltinDone;
}

int32_t exit_handler_remove(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    if (!runner.exit_handler_remove(upper_name(args[0]))) result.set_int32(0);
    return kBuiltinDone;
}

int32_t main_window_title_read(ScriptRunner& runner, std::span<Variant>, Variant& result) {
    WString title;
    // A title that cannot be read ends in a fatal error naming this built-in, not in an error
    // value the script could test.
    if (!platform::window_title(runner.host->mainWindow, title))
        return builtin_fatal(runner, ERR_NOT_IN_THIS_BUILD, from_ascii(builtin_spelling(BuiltinRole::main_window_title_read)));
    result.set_text(title);
    return kBuiltinDone;
}

int32_t main_window_title_write(ScriptRunner& runner, std::span<Variant> args, Variant&) {
    // A failed write is fatal in the same way as a failed read; on success the result is left
    // untouched.
    if (!platform::set_window_title(runner.host->mainWindow, args[0].text()))
        return builtin_fatal(runner, ERR_NOT_IN_THIS_BUILD, from_ascii(builtin_spelling(BuiltinRole::main_window_title_write)));
    return kBuiltinDone;
}

}  // namespace

void install_runtime_builtins() {
    // Each role is paired with its handler here, so a new handler in this group needs a row as
    // well as a function.
    static constexpr BuiltinBinding kBindings[] = {
        {BuiltinRole::timer_register, timer_register},
        {BuiltinRole::timer_unregister, timer_unregister},
        {BuiltinRole::pause_milliseconds, pause_milliseconds},
        {BuiltinRole::error_value_assign, error_value_assign},
        {BuiltinRole::extended_value_assign, extended_value_assign},
        {BuiltinRole::exit_handler_add, exit_handler_add},
        {BuiltinRole::exit_handler_remove, exit_handler_remove},
        {BuiltinRole::main_window_title_read, main_window_title_read},
        {BuiltinRole::main_window_title_write, main_window_title_write},
    };
    install_builtins(BuiltinGroup::runtime, kBindings);
}

}  // namespace wisp
