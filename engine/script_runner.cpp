// The script runner: the run loop with its wait states, nested runs, the exit sequence and fatal errors.
#include "errors/error_codes.h"
#include "engine/script_runner.h"

#include "builtins/table/builtin_table.h"
#include "engine/calls.h"
#include "engine/expression_program.h"
#include "engine/function_code.h"
#include "engine/line_code.h"
#include "engine/statements.h"
#include "engine/variables.h"
#include "errors/error_report.h"
#include "frontend/error_sink.h"
#include "platform/message_pump.h"
#include "platform/platform.h"
#include "values/array_block.h"

namespace wisp {

namespace {
constexpr uint32_t kWaitSliceMs = 10;
constexpr uint32_t kErrorExitBase = 0x7FFFF000;
constexpr int32_t kPumpStride = 64;
}  // namespace

ScriptRunner::ScriptRunner()
    : variables(std::make_unique<Variables>()),
      expressions(std::make_unique<ExpressionCache>()),
      lineCode(std::make_unique<LineCode>()),
      functionCode(std::make_unique<FunctionCode>()) {
    frames.push_back(std::make_unique<CallFrame>());
    topFrame = frames[0].get();
}

ScriptRunner::~ScriptRunner() = default;

size_t next_slot_id() {
    static size_t count = 0;
    return count++;
}

ScriptRunner& main_runner() {
    static ScriptRunner runner;
    return runner;
}

int32_t ScriptRunner::find_builtin(const WString& upperName) const { return wisp::find_builtin(upperName); }

void ScriptRunner::register_start_function(const WString& name) { startFunctions.push_back(name); }

// ---- frames and blocks ----

CallFrame* ScriptRunner::add_frame() {
    CallFrame* outer = frames.back().get();
    frames.push_back(std::make_unique<CallFrame>());
    outer->inner = frames.back().get();
    outer->inner->outer = outer;
    return outer->inner;
}

void ScriptRunner::unwind_blocks(size_t depth) {
    while (blocks.size() > depth) blocks.pop_back();
}

// ---- errors ----

void ScriptRunner::report_runtime_error(int32_t code, int32_t column, const WString& detail) {
    if (state == RS_TERMINATING) return;
    bool console = image ? image->consoleErrors : host->consoleErrors;
    const WString& path = host->scriptPath;
    ErrorSite site;
    if (image) site = line_site(*image, path, currentLine, column);
    else { site.path = path; site.line = currentLine; site.column = column; }
    show_error(code, site, detail, console, host->mainWindow);
    state = RS_TERMINATING;
    host->exitCode = options.errorExitCode ? int32_t(kErrorExitBase + uint32_t(code)) : 1;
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
    if (host->exitRequested) {
        host->exitRequested = false;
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
    int64_t frequency = 0, start = 0, now = 0;
    if (ms >= 15 || !platform::query_performance_frequency(frequency) || frequency <= 0 ||
        !platform::query_performance_counter(start)) {
        platform::sleep_ms(uint32_t(ms));
        return;
    }
    while (platform::query_performance_counter(now) && (now - start) * 1000 / frequency < ms) platform::yield_processor();
}

// ---- the run loop ----

namespace {

// Gives each event-serving slot its turn; true when one ran a callback. Indexed, because a
// callback may register another slot and so grow the vector.
bool serve_one_event(ScriptRunner& runner, const std::vector<RunnerSlot*>& slots) {
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i]->event_step(runner)) return true;
    return false;
}

void stop_background_work(ScriptRunner& runner) {
    for (auto& slot : runner.slots) slot->stop_background_work(runner);
}

void run_start_functions(ScriptRunner& runner) {
    std::vector<WString> names = runner.startFunctions;
    for (const WString& name : names) {
        if (runner.state == RS_TERMINATING) return;
        if (const UserFunction* function = runner.find_function(name)) run_function_body(runner, *function, true, nullptr);
    }
}

// Runs the statement of logical line `line` and moves it to the next line to run.
inline void run_line(ScriptRunner& runner, int32_t& line) {
    int32_t next = line + 1;
    try {
        if (runner.plainEvaluation || runner.lineCodeOff)
            execute_statement(runner, runner.image->tokenLines[size_t(line)], next);
        else
            runner.lineCode->run(runner, *runner.image, line, next);
    } catch (const ScriptAbort&) {
    }
    line = next;
}

// The statement budget ran down to 0. The trace switch keeps it at 1, so that every line comes
// here (and a run without it pays nothing for tracing); the true budget is then `tracedBudget`.
// When that is spent too, the run ends as by the exit statement.
[[gnu::noinline]] void line_at_budget_end(ScriptRunner& runner, int32_t& line) {
    runner.statementBudget = 1;
    if (runner.traceLines && --runner.tracedBudget != 0) {
        trace_line(runner, line);
        run_line(runner, line);
        return;
    }
    runner.tracedBudget = 1;  // spent: every later statement (exit handlers) ends its run too
    runner.host->exitReason = EXIT_BY_STATEMENT;
    runner.state = RS_TERMINATING;
}


}  // namespace

void ScriptRunner::execute_line(int32_t& line) {
    currentLine = line;
    if (line < 1 || line > image->line_count()) {
        state = RS_TERMINATING;
        return;
    }
    if (--statementBudget == 0) return line_at_budget_end(*this, line);
    run_line(*this, line);
}

namespace {

// Serves the current wait: ends it (the loop level returns to ScriptRunner::wait) when its
// test passes or its time runs out.
void wait_step(ScriptRunner& runner, WaitEnd& end) {
    const WaitRecord& record = *runner.currentWait;
    if (runner.instantWaits) {
        end = WaitEnd::TimedOut;
    } else {
        platform::sleep_ms(kWaitSliceMs);
        if (record.test && record.test(runner, record.context)) end = WaitEnd::Satisfied;
        else if (record.timeoutMs != 0 && platform::tick_count() - runner.waitStart >= record.timeoutMs)
            end = WaitEnd::TimedOut;
        else return;
    }
    runner.leaveLoop = true;
    runner.state = RS_RUNNING;
}

}  // namespace

WaitEnd ScriptRunner::wait(const WaitRecord& record) {
    const WaitRecord* outer = currentWait;
    uint32_t outerStart = waitStart;
    currentWait = &record;
    waitStart = platform::tick_count();
    waitEnd = WaitEnd::Stopped;
    state = RS_WAITING;
    run_loop(0);
    WaitEnd end = state == RS_TERMINATING ? WaitEnd::Stopped : waitEnd;
    currentWait = outer;
    waitStart = outerStart;
    return end;
}

int ScriptRunner::run_loop(int32_t line) {
    if (callDepth >= kMaxRunDepth || stack_exhausted()) {
        report_runtime_error(ERR_NESTING_TOO_DEEP, -1);
        return 1;
    }
    ++callDepth;
    if (callDepth == 1) run_start_functions(*this);
    leaveLoop = false;
    // The script's own lines run compiled when they compile.
    const FunctionCode::Body* body = line == 1 && callDepth == 1 && compiling() ? functionCode->top_level(*this) : nullptr;
    bool timersFired = false;
    if (!body || !(may_run_next_line() ? lineCode->run_body(*this, *body, line, timersFired)
                                       : run_compiled_after_round(*body, line)))
        loop_rounds(line);
    leaveLoop = false;
    if (callDepth == 1) {
        stop_background_work(*this);
        if (!terminated) {
            run_exit_sequence();
            if (host->closeMainWindow) host->closeMainWindow();
            platform::post_quit_and_drain();
        }
    } else {
        --callDepth;
    }
    return 0;
}

void ScriptRunner::loop_rounds(int32_t line) {
    bool timersFired = false;
    while (!terminated && !leaveLoop) {
        // A running script with nothing else to serve runs its next line at once; the full
        // round (which reads the clock and pumps when the tick moved) comes every kPumpStride
        // lines.
        if (may_run_next_line()) {
            if (plainEvaluation || lineCodeOff) {
                execute_line(line);
                continue;
            }
            // Line code runs lines until one must wait for the full round.
            if (lineCode->run_lines(*this, line)) continue;
        }
        if (!full_round(timersFired)) break;
        if (state == RS_WAITING) wait_step(*this, waitEnd);
        else execute_line(line);
    }
}

bool ScriptRunner::run_compiled_after_round(const FunctionCode::Body& body, int32_t& line) {
    bool timersFired = false;
    if (!full_round(timersFired)) return true;
    if (state == RS_WAITING) return false;
    return lineCode->run_body(*this, body, line, timersFired);
}

bool ScriptRunner::full_round(bool& timersFired) {
    for (bool first = true;; first = false) {
        if (!first) {
            if (terminated || leaveLoop) return false;
            if (may_run_next_line()) return true;
        }
        pumpCountdown = kPumpStride;
        if (!pumpSuppressed && !(inDirectCallback && state == RS_RUNNING)) pump_messages(state != RS_RUNNING || paused);
        // A run that is ending leaves at once, also while pumping is suppressed.
        if (state == RS_TERMINATING) {
            frame().returnValue.set_int32(0);
            return false;
        }
        // A served event may have left others queued behind it: the next round polls again.
        if (serve_one_event(*this, earlyEventSlots)) {
            wake_events();
            continue;
        }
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
        if (serve_one_event(*this, eventSlots)) {
            wake_events();
            continue;
        }
        // Every slot was polled and had nothing to serve.
        eventsPending = false;
        return true;
    }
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
    stop_background_work(*this);
    variables->set(LOOKUP_GLOBAL, 0, Variant::from_int32(host->exitCode), WString(u"@EXITCODE"));
    variables->set(LOOKUP_GLOBAL, 0, Variant::from_int32(int32_t(host->exitReason)), WString(u"@EXITREASON"));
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
    for (auto it = slots.rbegin(); it != slots.rend(); ++it) (*it)->teardown(*this);
    timers.clear();
    blocks.clear();
    withObject.reset();
}

// ---- the start-up hook ----

namespace {

// $ARGSTEXT (the command-line tail) and the constant array $ARGS (count, then the arguments).
void create_predefined_variables(ScriptRunner& runner) {
    const RunHost& start = *runner.host;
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
    runner.image = &image;
    uintptr_t stackEnd = platform::stack_low_end();
    runner.stackFloor = stackEnd ? stackEnd + kStackReserve : 0;
    runner.expressions->reset();
    runner.lineCode->reset();
    runner.functionCode->reset();
    image.builtinLookup = &runner;
    runner.blockShapes.assign(size_t(image.line_count()) + 2, BlockShape());
    runner.callShapes.clear();
    runner.actionLines.assign(size_t(image.line_count()) + 2, TokenLine());
    create_predefined_variables(runner);
    runner.run_loop(1);
    runner.teardown();
    return runner.host->exitCode;
}

}  // namespace wisp
