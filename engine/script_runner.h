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

#include "frontend/script_image.h"
#include "values/variant.h"

namespace wisp {

enum RunState : int32_t {
    RS_RUNNING = 0,
    RS_TERMINATING = 1,
    RS_PAUSE = 2,
    RS_WAIT_WINDOW_PRESENT = 3,
    RS_WAIT_WINDOW_GONE = 4,
    RS_WAIT_WINDOW_ACTIVE = 5,
    RS_WAIT_WINDOW_INACTIVE = 6,
    RS_WAIT_PROCESS_EXIT = 7,
    RS_WAIT_PROCESS_PRESENT = 8,
    RS_WAIT_PROCESS_GONE = 9,
};

struct ScriptAbort {};

constexpr int32_t kMaxRunDepth = 3900;

// Per-call result, error and extended values.
struct CallFrame {
    Variant returnValue;
    bool returned = false;
    int32_t errorValue = 0;
    bool errorSet = false;
    Variant extendedValue;
    bool extendedSet = false;
};

enum BlockKind : int32_t { BLOCK_IF = 0, BLOCK_WHILE, BLOCK_DO, BLOCK_FOR, BLOCK_SELECT, BLOCK_SWITCH };

// An open block on the runner's block stack.
struct ControlBlock {
    BlockKind kind = BLOCK_IF;
    int32_t startLine = 0;
    int32_t endLine = 0;
    Variant* loopVariable = nullptr;
    Variant limit;
    Variant step;
};

struct ScriptTimer {
    WString functionName;
    bool running = false;
    bool removed = false;
    uint32_t lastFired = 0;
    uint32_t interval = 250;
};

// Run-time options read by the engine (the options built-in sets them).
struct RunOptions {
    bool errorExitCode = false;    // exit code 0x7FFFF000 + error number after a fatal error
    bool mustDeclare = false;      // assignment does not create variables
    bool expandEnvironment = false;  // %NAME% in texts
    bool expandVariables = false;    // $NAME$ and @NAME@ in texts
    int32_t windowDelay = 250;
};

class Variables;  // engine/variables.h: global, local and static tables and scopes

class ScriptRunner : public BuiltinLookup {
public:
    ScriptRunner();
    ~ScriptRunner() override;

    // BuiltinLookup
    int32_t find_builtin(const WString& upper_name) const override;
    void register_start_function(const WString& name) override;

    // ---- the run loop ----
    int run_loop(int32_t startLine);
    // Runs a function body from firstBodyLine as a nested run; true when it returned a value.
    bool call_script_function(int32_t firstBodyLine, bool pushScope, Variant* result);
    int pump_step();
    void run_exit_sequence();

    // ---- errors ----
    [[noreturn]] void fail(int32_t code, int32_t column, const WString& detail = WString());
    void report_runtime_error(int32_t code, int32_t column, const WString& detail = WString());
    CallFrame& frame() { return *frames.back(); }
    void set_error(int32_t value) { frame().errorValue = value; }
    void set_extended(const Variant& value) { frame().extendedValue = value; }

    ScriptImage* image = nullptr;
    std::vector<std::unique_ptr<CallFrame>> frames;  // innermost last; frames never move
    RunState state = RS_RUNNING;
    int32_t callDepth = 0;
    int32_t dynamicCallDepth = 0;
    int32_t currentLine = 0;
    bool terminated = false;
    bool leaveLoop = false;
    int32_t argCount = 0;
    RunOptions options;
    std::vector<WString> startFunctions;
    std::vector<WString> exitHandlers;
    std::vector<ControlBlock> blocks;
    std::deque<ScriptTimer> timers;
    bool timerScanActive = false;
    Variant withObject;
    std::unique_ptr<Variables> variables;

    // Wait state (pause and the waits of later subsystems).
    uint32_t waitStart = 0;
    uint32_t waitTimeout = 0;
    uint32_t lastPumpTick = 0;

    // Script location, stored at start-up.
    int32_t launchModeCopy = 0;
    WString scriptFullPath;
    WString scriptFileName;
    WString scriptFolder;
};

// The one main runner.
ScriptRunner& main_runner();

}  // namespace wisp
