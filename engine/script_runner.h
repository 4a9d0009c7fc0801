// ScriptRunner: the execution context of the running script, shared by every piece of the engine.
//
// Error idiom: a fatal script error is reported once through `fail(code, column)`, which sets
// RS_TERMINATING, sets the exit code and throws `ScriptAbort`. A built-in handler that returns
// non-zero makes the caller throw `ScriptAbort` without a report (the statement is abandoned).
// `ScriptAbort` is caught only where a line is executed (one run-loop iteration) and at every
// boundary with foreign code (window procedures, native callbacks); it never crosses a run-loop
// level, so each nested run unwinds through its own loop.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/function_code.h"
#include "engine/run_options.h"
#include "frontend/error_sink.h"
#include "engine/run_host.h"
#include "frontend/script_image.h"
#include "values/array_block.h"
#include "values/variant.h"

namespace wisp {

enum RunState : uint8_t {
    RS_RUNNING = 0,
    RS_TERMINATING = 1,
    RS_WAITING = 2,  // a blocking built-in waits (ScriptRunner::wait)
};

struct ScriptAbort {};

constexpr int32_t kMaxRunDepth = 3900;
// Machine stack kept free below the deepest nested evaluation or call: what a built-in, an error
// report or a message box needs after the last check.
constexpr uintptr_t kStackReserve = uintptr_t(1) << 20;

// Per-call result, error and extended values.
struct CallFrame {
    CallFrame() = default;
    CallFrame(const CallFrame&) = delete;  // `result` may point into the frame itself
    CallFrame& operator=(const CallFrame&) = delete;

    CallFrame* outer = nullptr;  // the frame one depth up (fixed: frames are kept per depth)
    CallFrame* inner = nullptr;  // the frame one depth down, once made
    Variant* result = &returnValue;  // where a Return puts its value: the caller's, or returnValue
    Variant returnValue;
    bool returned = false;
    int32_t errorValue = 0;
    bool errorSet = false;
    Variant extendedValue;
    bool extendedSet = false;

    // What every built-in call does before its handler runs: no error, extended value 0.
    void start_builtin_call() {
        errorValue = 0;
        errorSet = false;
        zero_extended();
        extendedSet = false;
    }
    // The extended value becomes Int32 0 (most calls find it 0 already).
    void zero_extended() {
        if (!extendedValue.is(VariantKind::Int32) || extendedValue.int32_payload() != 0) extendedValue.set_int32(0);
    }
    // Back to a fresh frame (keeps the values' storage; a new field is cleared here too).
    void clear() {
        if (result == &returnValue) returnValue.reset();
        result = &returnValue;
        returned = false;
        errorValue = 0;
        errorSet = false;
        zero_extended();
        extendedSet = false;
    }
};

enum BlockKind : int32_t { BLOCK_IF = 0, BLOCK_WHILE, BLOCK_DO, BLOCK_FOR, BLOCK_SELECT, BLOCK_SWITCH };
inline bool is_loop(BlockKind kind) { return kind == BLOCK_WHILE || kind == BLOCK_DO || kind == BLOCK_FOR; }

// An open block on the runner's block stack.
struct ControlBlock {
    BlockKind kind = BLOCK_IF;
    int32_t startLine = 0;
    int32_t endLine = 0;
    Variant* loopVariable = nullptr;
    ArrayPin variableStore;  // keeps the store of an element loop variable alive
    Variant limit;
    Variant step;
    bool collection = false;  // a collection loop: `limit` holds the array, `step` the index
    int32_t column = -1;      // of a loop over an object: the collection's, for errors of later steps
};

struct ScriptTimer {
    WString functionName;
    bool running = false;
    bool removed = false;
    uint32_t lastFired = 0;
    uint32_t interval = 250;
};

class Variables;  // engine/variables.h: global, local and static tables and scopes
class ExpressionCache;  // engine/expression_program.h: compiled expressions of the image's lines
class LineCode;  // engine/line_code.h: the records the image's lines run through
class ScriptRunner;

// What a block-opening line's tokens fix about its block, found on its first execution:
// the closing line and, for conditionals and selections, the lines of its branches in order.
struct BlockShape {
    int32_t endLine = 0;  // 0: not scanned yet
    std::vector<int32_t> branchLines;
    bool branchesChecked = false;  // IF: a run read every branch line (no ELSE before another)
};

// What calls of a function read from its header, found on the first call: per parameter its
// variable symbol, its flags and its default as a line of its own (sign, literal, end).
struct CallShape {
    struct Parameter {
        int32_t symbol = -1;
        uint32_t flags = 0;
        TokenLine fallback;  // empty: no default
    };
    bool ready = false;
    uint64_t mask = 0;  // LocalScope::mask of the parameters' entries
    const FunctionCode::Body* body = nullptr;  // the compiled body, if it compiles
    std::vector<Parameter> params;
};

// A blocking built-in's wait, served by the run loop every pass (after the pump, timers and
// events, so those still run) until `test` ends it or the time-out passes.
struct WaitRecord {
    // Tested about every 10 ms: true ends the wait. Null: a plain pause.
    bool (*test)(ScriptRunner& runner, void* context) = nullptr;
    void* context = nullptr;
    uint32_t timeoutMs = 0;  // 0: no time-out (only `test` ends the wait)
};

enum class WaitEnd { Satisfied, TimedOut, Stopped };

// A family's state on the runner (its tables and queues): made on first use by
// `ScriptRunner::slot<T>()`, torn down with the runner, last made first.
struct RunnerSlot {
    virtual ~RunnerSlot() = default;
    // Releases what the script still holds (once, at the end of the run).
    virtual void teardown(ScriptRunner&) {}
    // Stops background work (transfers, stream readers) when the outermost run ends.
    virtual void stop_background_work(ScriptRunner&) {}
    // Runs at most one queued callback (hotkey, GUI, tray, object event); true when one ran.
    // Called only for slots that asked for it with `ScriptRunner::serve_events`.
    virtual bool event_step(ScriptRunner&) { return false; }
};

// A new id for ScriptRunner::slot.
size_t next_slot_id();

class ScriptRunner : public BuiltinLookup, public ErrorSink {
public:
    ScriptRunner();
    ~ScriptRunner() override;

    // BuiltinLookup
    int32_t find_builtin(const WString& upper_name) const override;
    void register_start_function(const WString& name) override;
    // ErrorSink: errors of the front-end checks, reported as run-time errors of that line.
    void report_error(int32_t code, int32_t line, int32_t column) override {
        currentLine = line;
        report_runtime_error(code, column);
    }

    // ---- the run loop ----
    int run_loop(int32_t startLine);
    // The loop's rounds after its entry, until the level ends (also for function bodies,
    // engine/user_calls.cpp).
    void loop_rounds(int32_t line);
    // The loop's full round before its next step: pumps, ends a run that is ending, serves one
    // event, sleeps while paused, fires due timers, and again while it served something (and
    // the lines cannot run at once). True when the level goes on with its step (the current
    // wait's, or the next line), false when it ends. `timersFired` is the level's own.
    bool full_round(bool& timersFired);
    // A level's lines from its first one through a compiled body, when the loop's test did not
    // grant the first line at once: the full round first. True when the level ended, false
    // when loop_rounds goes on from `line`.
    bool run_compiled_after_round(const FunctionCode::Body& body, int32_t& line);
    // Whether bodies run compiled (the test knobs below leave them to the line code or further).
    bool compiling() const { return !plainEvaluation && !lineCodeOff && !functionCodeOff; }
    // Runs a function's body as a nested run; true when it returned a value. With
    // `handBackErrors` the caller's frame takes the error and extended values the body set.
    // (engine/user_calls.cpp, beside the calls it is inline in.)
    bool call_script_function(const UserFunction& function, bool pushScope, Variant* result,
                              bool handBackErrors = false);
    // Executes logical line `line` (budget, trace, range) and moves it to the next line to run.
    void execute_line(int32_t& line);
    // The run loop's test between two lines: a running script with nothing else to serve runs
    // its next line at once; every kPumpStride lines (and whenever something waits) the loop
    // does its full round first.
    bool may_run_next_line() { return lineStops == 0 && --pumpCountdown > 0; }
    int pump_step();
    void run_exit_sequence();
    // Pumps messages when the tick count moved since the last pump (or always when `force`).
    void pump_messages(bool force);
    // Timers (engine/timers.cpp): register gives false when no script function has the name.
    bool timer_register(const WString& upperName, int32_t interval);
    int32_t timer_unregister(const WString* upperName);
    bool scan_timers();
    // Exit handlers: 0 no such function, 1 added (or removed), 2 already registered.
    int32_t exit_handler_add(const WString& upperName);
    bool exit_handler_remove(const WString& upperName);
    // Releases what the script still holds (once, at the end of the run).
    void teardown();
    // Runs a nested loop until the wait ends; the run loop keeps pumping, firing timers and
    // serving events meanwhile. Stopped: the run is ending.
    WaitEnd wait(const WaitRecord& record);
    // The family state of type T (a RunnerSlot with a default constructor), made on first use.
    template <class T>
    T& slot() {
        static const size_t id = next_slot_id();
        if (slotIndex.size() <= id) slotIndex.resize(id + 1, nullptr);
        if (!slotIndex[id]) {
            slots.push_back(std::make_unique<T>());
            slotIndex[id] = slots.back().get();
        }
        return static_cast<T&>(*slotIndex[id]);
    }
    // Has the run loop call `slot.event_step` on its full rounds: before the pause check
    // (hotkeys, which also end a pause) or after the timers (the other events). The slot sets
    // `eventsPending` (wake_events, or an atomic store from another thread) whenever it may
    // have something new to serve (it queued an event, or what held its events back let go):
    // the next line then waits for a full round, which polls it; else it is polled every
    // kPumpStride lines.
    enum class EventPhase { BeforePause, AfterTimers };
    void serve_events(RunnerSlot& slot, EventPhase phase = EventPhase::AfterTimers) {
        (phase == EventPhase::BeforePause ? earlyEventSlots : eventSlots).push_back(&slot);
        wake_events();
    }
    // The next line waits for a full round, which polls the event slots.
    void wake_events() { eventsPending = true; }
    // Call frames stay made once used, so a call allocates nothing once warmed up.
    CallFrame& push_frame() {
        ++frameDepth;
        topFrame = topFrame->inner ? topFrame->inner : add_frame();
        return *topFrame;
    }
    void pop_frame() {
        topFrame->clear();
        topFrame = topFrame->outer;
        --frameDepth;
    }
    CallFrame& caller_frame() { return *topFrame->outer; }
    // The frame below the deepest one made so far.
    CallFrame* add_frame();
    // Pops blocks until `depth` are left.
    void unwind_blocks(size_t depth);

    // The machine stack is nearly used up: nested calls and evaluations stop with error 154.
    bool stack_exhausted() const { return uintptr_t(__builtin_frame_address(0)) < stackFloor; }

    // ---- errors ----
    [[noreturn]] void fail(int32_t code, int32_t column, const WString& detail = WString());
    void report_runtime_error(int32_t code, int32_t column, const WString& detail = WString());
    CallFrame& frame() { return *topFrame; }
    void set_error(int32_t value) { frame().errorValue = value; }
    void set_extended(const Variant& value) { frame().extendedValue = value; }
    const UserFunction* find_function(const WString& upperName) const {
        int32_t i = image ? image->functions.find(upperName) : -1;
        return i < 0 ? nullptr : &image->functions.functions[size_t(i)];
    }

    ScriptImage* image = nullptr;
    std::vector<std::unique_ptr<CallFrame>> frames;  // by depth, also those not in use; frames never move
    size_t frameDepth = 0;                           // of the running call's frame
    CallFrame* topFrame = nullptr;                   // frames[frameDepth]
    // What makes the next line wait for the run loop, read as one word (lineStops == 0: none).
    union {
        struct {
            RunState state;
            bool terminated;
            bool leaveLoop;      // the running loop level returns
            bool paused;         // paused from the tray menu
            bool eventsPending;  // an event slot was woken: the next line waits for a full round
        };
        uint64_t lineStops = 0;
    };
    int32_t callDepth = 0;
    int32_t currentLine = 0;
    int32_t argCount = 0;
    RunOptions options;
    std::vector<WString> startFunctions;
    std::vector<WString> exitHandlers;
    std::vector<ControlBlock> blocks;
    std::deque<ScriptTimer> timers;
    bool timerScanActive = false;
    Variant withObject;
    std::unique_ptr<Variables> variables;
    std::unique_ptr<ExpressionCache> expressions;
    std::unique_ptr<LineCode> lineCode;
    std::unique_ptr<FunctionCode> functionCode;

    // The wait being served (state RS_WAITING) and when it began.
    const WaitRecord* currentWait = nullptr;
    uint32_t waitStart = 0;
    WaitEnd waitEnd = WaitEnd::Stopped;
    uint32_t lastPumpTick = 0;
    int32_t pumpCountdown = 0;  // lines left before the run loop's next full round

    // Flags read by the loop.
    bool exitSequenceRan = false;  // the exit handlers have run
    bool pumpSuppressed = false;   // a script function runs inside a window procedure
    bool inDirectCallback = false; // a foreign-code callback runs synchronously
    WString lastHotkeyText;
    std::vector<BlockShape> blockShapes;  // index = logical line
    std::vector<TokenLine> actionLines;   // the action of a one-line conditional, by line
    bool tornDown = false;
    size_t blockBase = 0;  // blocks below belong to the callers of the running function
    // Argument lists of the calls being gathered, one per nesting level, reused.
    std::deque<std::vector<Variant>> argumentPool;
    size_t argumentDepth = 0;
    std::vector<ArrayPin> referencePins;  // stores of the elements passed by reference to running calls
    int32_t builtinColumn = -1;  // column of the built-in call whose handler runs
    uintptr_t stackFloor = 0;  // kStackReserve above the running thread's stack end (run_script)
    std::vector<CallShape> callShapes;  // by function, made on its first call
    // The families' slots, in the order they were made, and those that serve events.
    std::vector<std::unique_ptr<RunnerSlot>> slots;
    std::vector<RunnerSlot*> earlyEventSlots;
    std::vector<RunnerSlot*> eventSlots;

    // Test knobs (the fuzzer sets them). Statements left before the run ends as by the exit
    // statement; the default never runs out. With `instantWaits` every pause and wait times
    // out at its first step, without sleeping.
    uint64_t statementBudget = UINT64_MAX;
    std::vector<RunnerSlot*> slotIndex;  // by slot id
    bool instantWaits = false;
    // Each line is written to standard error before it runs (the trace switch, turned on by
    // start_line_trace); the statement budget then lives in `tracedBudget`.
    bool traceLines = false;
    uint64_t tracedBudget = 0;
    // Every expression and statement through the evaluator, none compiled (the fuzzer compares).
    bool plainEvaluation = false;
    // Every line through the statement executor, without line code (the fuzzer compares).
    bool lineCodeOff = false;
    // Function bodies through the line code alone, none compiled (the fuzzer compares).
    bool functionCodeOff = false;

    // The process around the run: the main runner's is the start-up state.
    RunHost ownHost;
    RunHost* host = &ownHost;
};

// The one main runner.
ScriptRunner& main_runner();

// The trace switch: from now on each line is traced before it runs.
void start_line_trace(ScriptRunner& runner);
// Writes "path(line): text" for logical line `line` to standard error, indented by the call depth.
void trace_line(const ScriptRunner& runner, int32_t line);

// The pause used by window, key and mouse delays: < 0 nothing, 0 yields, 1..14 ms polls the
// performance counter, longer sleeps.
void precise_delay(int32_t ms);

// Runs a prepared image on the main runner from line 1 (predefined variables, run loop, exit
// sequence, teardown); returns the process exit code.
int run_script(ScriptImage& image);
// The same on a runner of the caller's (fuzzing and tests: a fresh runner per script).
int run_script(ScriptImage& image, ScriptRunner& runner);

}  // namespace wisp
