// The script runner: the run loop with its wait states, nested runs, the exit sequence and fatal errors.
#include "host/error_codes.h"
#include "engine/script_runner.h"

#include "builtins/table/builtin_table.h"
#include "engine/calls.h"
#include "engine/expression_program.h"
#include "engine/statements.h"
#include "engine/variables.h"
#include "host/error_report.h"
#include "host/host_platform.h"
#include "host/startup.h"
#include "platform/message_pump.h"
#include "platform/platform.h"
#include "values/array_block.h"

#include <optional>

namespace wisp {

namespace {
constexpr uint32_t kWaitSliceMs = 10;
constexpr uint32_t kErrorExitBase = 0x7FFFF000;
constexpr uint32_t kNoExitCode = 0xCCCCCCCC;
constexpr int32_t kPumpStride = 16;
}  // namespace

ScriptRunner::ScriptRunner()
    : variables(std::make_unique<Variables>()), expressions(std::make_unique<ExpressionCache>()) {
    frames.push_back(std::make_unique<CallFrame>());
}

ScriptRunner::~ScriptRunner() = default;

ScriptRunner& main_runner() {
    static ScriptRunner runner;
    return runner;
}

int32_t ScriptRunner::find_builtin(const WString& upperName) const { return wisp::find_builtin(upperName); }

void ScriptRunner::register_start_function(const WString& name) { startFunctions.push_back(name); }

// ---- frames and blocks ----

CallFrame& ScriptRunner::push_frame() {
    if (spareFrames.empty()) {
        frames.push_back(std::make_unique<CallFrame>());
    } else {
        frames.push_back(std::move(spareFrames.back()));
        spareFrames.pop_back();
    }
    return *frames.back();
}

void ScriptRunner::pop_frame() {
    std::unique_ptr<CallFrame> top = std::move(frames.back());
    frames.pop_back();
    top->clear();
    spareFrames.push_back(std::move(top));
}

void ScriptRunner::unwind_blocks(size_t depth) {
    while (blocks.size() > depth) blocks.pop_back();
}

// ---- errors ----

void ScriptRunner::report_runtime_error(int32_t code, int32_t column, const WString& detail) {
    if (state == RS_TERMINATING) return;
    StartupState& start = startup_state();
    bool console = image ? image->consoleErrors : start.consoleErrors;
    WString path = scriptFullPath.empty() ? start.scriptPath : scriptFullPath;
    ErrorSite site;
    if (image) site = line_site(*image, path, currentLine, column);
    else { site.path = path; site.line = currentLine; site.column = column; }
    show_error(code, site, detail, console, start.mainWindow);
    state = RS_TERMINATING;
    start.exitCode = options.errorExitCode ? int32_t(kErrorExitBase + uint32_t(code)) : 1;
}

void ScriptRunner::fail(int32_t code, int32_t column, const WString& detail) {
    report_runtime_error(code, column, detail);
    throw ScriptAbort();
}

// ---- the message pump ----

void ScriptRunner::pump_messages(bool force) {
    uint32_t now = platform::tick_count();
    if (!force && now == lastPumpTick) return;
    lastPumpTick = now;
    if (platform::pump_messages()) {
        terminated = true;
        state = RS_TERMINATING;
    }
    StartupState& start = startup_state();
    if (start.exitRequested) {
        start.exitRequested = false;
        paused = false;
        state = RS_TERMINATING;
    }
}

int ScriptRunner::pump_step() {
    if (!pumpSuppressed && !(inDirectCallback && state == RS_RUNNING)) pump_messages(true);
    if (state == RS_TERMINATING) return 1;
    return paused ? 11 : 0;
}

void precise_delay(int32_t ms) {
    if (ms < 0) return;
    if (ms == 0) { platform::yield_processor(); return; }
    int64_t frequency = ms < 15 ? platform::performance_frequency() : 0;
    if (frequency <= 0) { platform::sleep_ms(uint32_t(ms)); return; }
    int64_t start = platform::performance_counter();
    while ((platform::performance_counter() - start) * 1000 / frequency < ms) platform::yield_processor();
}

// ---- nested runs ----

namespace {

// The wait context of a run; a call saves and restores it only when the caller's holds something.
struct WaitContext {
    uint32_t waitStart, waitTimeout, processWaitTimeout, processWaitStart;
    uintptr_t watchedProcess, foundWindow;
    WString processName, criteriaText;
    Variant criteria;
};

bool wait_context_clear(const ScriptRunner& r) {
    return (r.waitStart | r.waitTimeout | r.processWaitTimeout | r.processWaitStart) == 0 &&
           (r.watchedProcess | r.foundWindow) == 0 && r.waitProcessName.empty() && r.waitCriteriaText.empty() &&
           r.waitCriteria.kind() == VariantKind::Int32 && r.waitCriteria.int32_payload() == 0;
}

void restore_wait_context(ScriptRunner& r, WaitContext&& saved) {
    r.waitStart = saved.waitStart;
    r.waitTimeout = saved.waitTimeout;
    r.processWaitTimeout = saved.processWaitTimeout;
    r.processWaitStart = saved.processWaitStart;
    r.watchedProcess = saved.watchedProcess;
    r.foundWindow = saved.foundWindow;
    r.waitProcessName = std::move(saved.processName);
    r.waitCriteriaText = std::move(saved.criteriaText);
    r.waitCriteria = std::move(saved.criteria);
}

}  // namespace

bool ScriptRunner::call_script_function(int32_t firstBodyLine, bool pushScope, Variant* result, bool handBackErrors) {
    int32_t savedLine = currentLine;
    RunState savedState = state;
    bool waitWasClear = wait_context_clear(*this);
    std::optional<WaitContext> savedWait;
    if (!waitWasClear)
        savedWait.emplace(WaitContext{waitStart, waitTimeout, processWaitTimeout, processWaitStart, watchedProcess,
                                      foundWindow, waitProcessName, waitCriteriaText, waitCriteria});
    size_t blockDepth = blocks.size(), savedBase = blockBase;

    CallFrame& callee = push_frame();
    blockBase = blockDepth;
    if (pushScope) variables->push_local_scope(firstBodyLine - 1);
    watchedProcess = 0;
    state = RS_RUNNING;
    run_loop(firstBodyLine);
    bool returned = callee.returned;
    if (result) {
        if (returned) *result = callee.returnValue;
        else result->set_int32(0);
    }

    if (handBackErrors) {
        CallFrame& caller = *frames[frames.size() - 2];
        caller.errorValue = callee.errorSet ? callee.errorValue : 0;
        caller.errorSet = false;
        if (callee.extendedSet) caller.extendedValue = callee.extendedValue;
        else caller.extendedValue.set_int32(0);
        caller.extendedSet = false;
    }
    currentLine = savedLine;
    if (state != RS_TERMINATING) state = savedState;
    if (savedWait) restore_wait_context(*this, std::move(*savedWait));
    else if (!wait_context_clear(*this)) restore_wait_context(*this, WaitContext{0, 0, 0, 0, 0, 0, {}, {}, {}});
    pop_frame();
    if (pushScope) variables->pop_local_scope();
    unwind_blocks(blockDepth);
    blockBase = savedBase;
    return returned;
}

// ---- the run loop ----

namespace {

void run_start_functions(ScriptRunner& runner) {
    std::vector<WString> names = runner.startFunctions;
    for (const WString& name : names) {
        if (runner.state == RS_TERMINATING) return;
        if (const UserFunction* function = runner.find_function(name)) run_function_body(runner, *function, true, nullptr);
    }
}

// Executes logical line `line` and moves it to the next line to run.
void execute_line(ScriptRunner& runner, int32_t& line) {
    runner.currentLine = line;
    if (line < 1 || line > runner.image->line_count()) {
        runner.state = RS_TERMINATING;
        return;
    }
    if (--runner.statementBudget == 0) {
        runner.statementBudget = 1;  // spent: every later statement (exit handlers) ends its run too
        startup_state().exitReason = EXIT_BY_STATEMENT;
        runner.state = RS_TERMINATING;
        return;
    }
    int32_t next = line + 1;
    try {
        execute_statement(runner, runner.image->tokenLines[size_t(line)], next);
    } catch (const ScriptAbort&) {
    }
    line = next;
}

// Ends a wait: the loop level returns to the waiting built-in.
void end_wait(ScriptRunner& runner) {
    runner.leaveLoop = true;
    runner.state = RS_RUNNING;
}

// Whether a wait that started at `start` has run out of `timeout` ms (0: waits forever).
bool wait_timed_out(const ScriptRunner& runner, uint32_t start, uint32_t timeout) {
    if (runner.instantWaits) return true;
    platform::sleep_ms(kWaitSliceMs);
    return timeout != 0 && platform::tick_count() - start >= timeout;
}

// States 2 to 6.
void window_wait_step(ScriptRunner& runner) {
    if (wait_timed_out(runner, runner.waitStart, runner.waitTimeout)) {
        if (runner.state != RS_PAUSE) runner.frame().returnValue.set_int32(0);
        end_wait(runner);
        return;
    }
    if (runner.state == RS_PAUSE) return;
    int32_t found = runner.hooks.windowWaitTest ? runner.hooks.windowWaitTest(runner) : 0;
    bool present = runner.state == RS_WAIT_WINDOW_PRESENT || runner.state == RS_WAIT_WINDOW_ACTIVE;
    if (found < 0) {
        runner.frame().errorValue = -found;
        runner.frame().returnValue.set_int32(0);
    } else if (present ? found == 0 : found > 0) {
        return;
    } else if (present) {
        runner.frame().returnValue.set_handle(uint32_t(runner.foundWindow));
    }
    end_wait(runner);
    precise_delay(runner.options.windowDelay);
}

// State 7.
void process_exit_step(ScriptRunner& runner) {
    int32_t exitCode = 0;
    if (!runner.hooks.processExitWait) { platform::sleep_ms(kWaitSliceMs); return; }
    if (!runner.hooks.processExitWait(runner, exitCode)) return;
    runner.frame().returnValue.set_int32(exitCode);
    end_wait(runner);
}

// States 8 and 9.
void process_wait_step(ScriptRunner& runner) {
    uint32_t unused = 0;
    if (wait_timed_out(runner, runner.processWaitStart, runner.processWaitTimeout)) {
        if (runner.hooks.watchedProcessExit) runner.hooks.watchedProcessExit(runner, unused);
        runner.watchedProcess = 0;
        runner.frame().returnValue.set_int32(0);
        end_wait(runner);
        return;
    }
    uint32_t processId = 0;
    bool exists = runner.hooks.processFind && runner.hooks.processFind(runner, processId);
    if (exists != (runner.state == RS_WAIT_PROCESS_PRESENT)) return;
    uint32_t exitCode = kNoExitCode;
    if (runner.hooks.watchedProcessExit) runner.hooks.watchedProcessExit(runner, exitCode);
    runner.watchedProcess = 0;
    if (runner.state == RS_WAIT_PROCESS_PRESENT) runner.frame().returnValue.set_double(double(processId));
    else runner.frame().extendedValue.set_int32(int32_t(exitCode));
    end_wait(runner);
    precise_delay(runner.options.windowDelay);
}

}  // namespace

int ScriptRunner::run_loop(int32_t line) {
    if (callDepth >= kMaxRunDepth) {
        report_runtime_error(ERR_NESTING_TOO_DEEP, -1);
        return 1;
    }
    ++callDepth;
    if (callDepth == 1) run_start_functions(*this);
    leaveLoop = false;
    bool timersFired = false;
    while (!terminated) {
        if (leaveLoop) break;
        // A running script with nothing else to serve runs its next line at once; the full
        // round below (which reads the clock and pumps when the tick moved) comes every
        // kPumpStride lines.
        if (state == RS_RUNNING && !paused && timers.empty() && !hooks.hotkeyStep && !hooks.guiEventStep &&
            !hooks.objectEventStep && !hooks.trayEventStep && --pumpCountdown > 0) {
            execute_line(*this, line);
            continue;
        }
        pumpCountdown = kPumpStride;
        if (!pumpSuppressed && !(inDirectCallback && state == RS_RUNNING)) pump_messages(state != RS_RUNNING || paused);
        // A run that is ending leaves at once, also while pumping is suppressed.
        if (state == RS_TERMINATING) {
            frame().returnValue.set_int32(0);
            break;
        }
        if (hooks.hotkeyStep && hooks.hotkeyStep(*this)) continue;
        if (paused && !pumpSuppressed) {
            platform::sleep_ms(kWaitSliceMs);
            continue;
        }
        // After a pass in which timers fired, one pass serves the rest of the loop first, so
        // handlers that outlast their interval cannot starve the script or its waits.
        if (timersFired) {
            timersFired = false;
        } else if (!timers.empty() && !timerScanActive && scan_timers()) {
            timersFired = true;
            continue;
        }
        if (hooks.guiEventStep && hooks.guiEventStep(*this)) continue;
        if (hooks.objectEventStep && hooks.objectEventStep(*this)) continue;
        if (hooks.trayEventStep && hooks.trayEventStep(*this)) continue;
        switch (state) {
            case RS_PAUSE:
            case RS_WAIT_WINDOW_PRESENT:
            case RS_WAIT_WINDOW_GONE:
            case RS_WAIT_WINDOW_ACTIVE:
            case RS_WAIT_WINDOW_INACTIVE:
                window_wait_step(*this);
                break;
            case RS_WAIT_PROCESS_EXIT:
                process_exit_step(*this);
                break;
            case RS_WAIT_PROCESS_PRESENT:
            case RS_WAIT_PROCESS_GONE:
                process_wait_step(*this);
                break;
            default:
                execute_line(*this, line);
                break;
        }
    }
    leaveLoop = false;
    if (callDepth == 1) {
        if (hooks.stopBackgroundWork) hooks.stopBackgroundWork(*this);
        if (!terminated) {
            run_exit_sequence();
            host_platform::destroy_main_window();
            platform::post_quit_and_drain();
        }
    } else {
        --callDepth;
    }
    return 0;
}

// ---- exit handlers and the exit sequence ----

int32_t ScriptRunner::exit_handler_add(const WString& upperName) {
    if (!find_function(upperName)) return 0;
    for (const WString& name : exitHandlers)
        if (name == upperName) return 2;
    exitHandlers.push_back(upperName);
    return 1;
}

bool ScriptRunner::exit_handler_remove(const WString& upperName) {
    if (!find_function(upperName)) return false;
    for (size_t i = 0; i < exitHandlers.size(); ++i) {
        if (exitHandlers[i] == upperName) {
            exitHandlers.erase(exitHandlers.begin() + ptrdiff_t(i));
            return true;
        }
    }
    return false;
}

void ScriptRunner::run_exit_sequence() {
    // Once per run: at the end of the outermost loop, or earlier when the session ends.
    if (exitSequenceRan) return;
    exitSequenceRan = true;
    StartupState& start = startup_state();
    if (hooks.stopBackgroundWork) hooks.stopBackgroundWork(*this);
    variables->set(LOOKUP_GLOBAL, 0, Variant::from_int32(start.exitCode), WString(u"@EXITCODE"));
    variables->set(LOOKUP_GLOBAL, 0, Variant::from_int32(int32_t(start.exitReason)), WString(u"@EXITREASON"));
    paused = false;
    state = RS_RUNNING;
    // A handler may add or remove handlers; each registered name runs once, last first.
    std::vector<WString> names = exitHandlers;
    for (size_t i = names.size(); i-- > 0;) {
        if (state == RS_TERMINATING || terminated) break;
        const UserFunction* function = find_function(names[i]);
        if (!function) continue;
        run_function_body(*this, *function, true, nullptr);
    }
    state = RS_TERMINATING;
}

// ---- teardown ----

void ScriptRunner::teardown() {
    if (tornDown) return;
    tornDown = true;
    for (auto it = teardownSteps.rbegin(); it != teardownSteps.rend(); ++it) (*it)(*this);
    timers.clear();
    blocks.clear();
    withObject.reset();
}

// ---- the start-up hook ----

namespace {

// $ARGSTEXT (the command-line tail) and the constant array $ARGS (count, then the arguments).
void create_predefined_variables(ScriptRunner& runner) {
    const StartupState& start = startup_state();
    runner.variables->set(LOOKUP_GLOBAL, 0, Variant::from_text(start.commandLineTail),
                          from_ascii(kCommandLineTextName));
    const std::vector<WString>& arguments = start.scriptArguments;
    Variant list;
    const int32_t size[] = {int32_t(arguments.size()) + 1};
    array_create(list, size);
    array_element_at(list, 0, false)->set_int32(int32_t(arguments.size()));
    for (size_t i = 0; i < arguments.size(); ++i) array_element_at(list, int32_t(i) + 1, false)->set_text(arguments[i]);
    runner.variables->set(LOOKUP_GLOBAL, VAR_CONST, list, from_ascii(kCommandLineArgsName));
}

}  // namespace

int run_script(ScriptImage& image) { return run_script(image, main_runner()); }

int run_script(ScriptImage& image, ScriptRunner& runner) {
    StartupState& start = startup_state();
    runner.image = &image;
    runner.expressions->reset();
    image.builtinLookup = &runner;
    runner.launchModeCopy = start.launchMode;
    runner.scriptFullPath = start.scriptPath;
    runner.scriptFileName = start.scriptFileName;
    runner.scriptFolder = start.scriptFolder;
    runner.blockShapes.assign(size_t(image.line_count()) + 2, BlockShape());
    runner.actionLines.assign(size_t(image.line_count()) + 2, TokenLine());
    create_predefined_variables(runner);
    runner.run_loop(1);
    runner.teardown();
    return start.exitCode;
}

}  // namespace wisp
