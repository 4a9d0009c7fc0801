// Calls of script-defined functions: arguments by value and by reference, defaults, the call frame.
#include "errors/error_codes.h"
#include "engine/call_arguments.h"
#include "engine/calls.h"
#include "engine/expression.h"
#include "engine/function_code.h"
#include "engine/line_code.h"
#include "engine/operators.h"
#include "engine/script_runner.h"
#include "engine/variable_access.h"
#include "engine/variables.h"

namespace wisp {

namespace {

// Pops the local scope of a call however the call ends.
struct ScopeGuard {
    Variables& variables;
    ~ScopeGuard() { variables.pop_local_scope(); }
};

// Holds the pins that the by-reference arguments of one call add, until the call ends.
struct ReferencePins {
    std::vector<ArrayPin>& pins;
    size_t base;
    explicit ReferencePins(std::vector<ArrayPin>& p) : pins(p), base(p.size()) {}
    ~ReferencePins() {
        while (pins.size() > base) pins.pop_back();
    }
};

[[gnu::noinline]] const CallShape& make_call_shape(ScriptRunner& runner, const UserFunction& function, size_t slot) {
    if (runner.callShapes.size() <= slot) runner.callShapes.resize(runner.image->functions.functions.size());
    CallShape& shape = runner.callShapes[slot];
    if (shape.ready) return shape;
    // The header's variable tokens are the parameters in order (the front end made their names
    // distinct, so each call binds them without a lookup).
    const TokenLine& header = runner.image->tokenLines[size_t(function.headerLine)];
    shape.params.resize(function.params.size());
    size_t k = 0;
    for (int32_t i = 3; i < header.size(); ++i)
        if (header[i].kind == TK_VARIABLE) shape.params[k++].symbol = runner.variables->symbol_of(header[i]);
    for (size_t i = 0; i < function.params.size(); ++i) {
        const UserParameter& p = function.params[i];
        shape.params[i].flags = VAR_PARAM | (p.isConst ? VAR_CONST : 0);
        shape.mask |= uint64_t(1) << (uint32_t(shape.params[i].symbol) & 63);
        if (!p.hasDefault) continue;
        std::vector<Token>& tokens = shape.params[i].fallback.tokens;
        if (p.negateDefault) {
            Token minus;
            minus.kind = TK_MINUS;
            minus.column = p.defaultToken.column;
            tokens.push_back(minus);
        }
        tokens.push_back(p.defaultToken);
        Token end;
        end.kind = TK_END;
        end.column = p.defaultToken.column;
        tokens.push_back(end);
    }
    shape.body = runner.functionCode->body(runner, function);
    shape.ready = true;
    return shape;
}

const CallShape& call_shape(ScriptRunner& runner, const UserFunction& function) {
    size_t slot = size_t(&function - runner.image->functions.functions.data());
    if (slot < runner.callShapes.size() && runner.callShapes[slot].ready) return runner.callShapes[slot];
    return make_call_shape(runner, function, slot);
}

// The function a call's name token names, and the index of its closing ")" (or -1). The token
// keeps (function index + 1) in the low half of its payload and the distance from the name to
// the ")" in the high half, found on the first call. Its line belongs to the image whose table
// the index is in, so the cache holds without comparing names.
const UserFunction* called_function(ScriptRunner& runner, const TokenLine& line, int32_t index, int32_t& close) {
    const Token& name = line[index];
    const std::vector<UserFunction>& all = runner.image->functions.functions;
    uint64_t bits = uint64_t(name.i64);
    size_t cached = size_t(uint32_t(bits)) - 1;
    int32_t distance = int32_t(bits >> 32);
    if (cached < all.size() && index + distance < line.size() && line[index + distance].kind == TK_CLOSE_PAREN) {
        close = index + distance;
        return &all[cached];
    }
    const UserFunction* function = runner.find_function(name.text);
    if (!function) return nullptr;
    close = line[index + 1].kind == TK_OPEN_PAREN ? matching_close(line, index + 1) : -1;
    if (close > 0)
        const_cast<Token&>(name).i64 =
            int64_t((uint64_t(close - index) << 32) | uint32_t(function - all.data() + 1));
    return function;
}

// One by-reference argument: the variable (or element) at `index`, as a Reference.
void reference_argument(ScriptRunner& runner, const TokenLine& line, int32_t& index, int32_t close,
                        const UserParameter& parameter, Variant& argument) {
    const Token& name = line[index];
    uint32_t flags = 0;
    Variant* target = runner.variables->find(LOOKUP_AUTO, name, &flags);
    if (!target) runner.fail(ERR_UNDECLARED_VARIABLE, name.column);
    if ((flags & VAR_CONST) && !parameter.isConst) runner.fail(ERR_CONSTANT_BY_REFERENCE, name.column);
    if (line[index + 1].kind == TK_OPEN_BRACKET) {  // an element: its store stays while the call runs
        ArrayBlock* store = nullptr;
        target = select_variable_for_write(runner, line, index, LOOKUP_AUTO, false, &flags, &store);
        if (store) runner.referencePins.emplace_back(store);
    } else {
        ++index;
    }
    if (index != close && line[index].kind != TK_COMMA) runner.fail(ERR_ARGUMENT_LIST, line[index].column);
    argument.set_reference(target);
}

// The run loop's level for a function body called from a running script: the first lines go
// straight to the compiled body (or the line records) when the loop would grant them at once.
// Outside a running loop, or at the depth limit, as the run loop's entry does it.
[[gnu::noinline]] void run_body_at_edge(ScriptRunner& runner, int32_t line) {
    if (runner.callDepth < 1) runner.run_loop(line);
    else runner.report_runtime_error(ERR_NESTING_TOO_DEEP, -1);
}

[[gnu::always_inline]] inline void run_body(ScriptRunner& runner, const UserFunction& function,
                                            const FunctionCode::Body* body) {
    int32_t line = function.headerLine + 1;
    if (runner.callDepth < 1 || runner.callDepth >= kMaxRunDepth || runner.stack_exhausted())
        return run_body_at_edge(runner, line);
    ++runner.callDepth;
    runner.leaveLoop = false;
    bool timersFired = false;
    bool ended;
    if (body && runner.compiling())
        ended = runner.may_run_next_line() ? runner.lineCode->run_body(runner, *body, line, timersFired)
                                           : runner.run_compiled_after_round(*body, line);
    else
        ended = !runner.plainEvaluation && !runner.lineCodeOff && runner.may_run_next_line() &&
                runner.lineCode->run_lines(runner, line);
    if (!ended) runner.loop_rounds(line);
    runner.leaveLoop = false;
    --runner.callDepth;
}

// A function body as a nested run (ScriptRunner::call_script_function), inline in every call.
// A Return in the body puts its value straight into `result`.
[[gnu::always_inline]] inline bool nested_run(ScriptRunner& runner, const UserFunction& function,
                                              const FunctionCode::Body* body, bool pushScope, Variant* result,
                                              bool handBackErrors) {
    // What the body changes and the caller finds again. A wait in the body restores the wait
    // record and its start itself, so only the record (the callee starts with none) is saved.
    int32_t savedLine = runner.currentLine;
    RunState savedState = runner.state;
    const WaitRecord* savedWait = runner.currentWait;
    size_t savedBase = runner.blockBase;
    runner.blockBase = runner.blocks.size();

    CallFrame& caller = runner.frame();
    CallFrame& callee = runner.push_frame();
    if (result) callee.result = result;
    if (pushScope) runner.variables->push_local_scope(function.headerLine);
    runner.currentWait = nullptr;
    runner.state = RS_RUNNING;
    run_body(runner, function, body);
    bool returned = callee.returned;
    if (result && !returned) result->set_int32(0);

    if (handBackErrors) {
        caller.errorValue = callee.errorSet ? callee.errorValue : 0;
        caller.errorSet = false;
        if (callee.extendedSet) caller.extendedValue = std::move(callee.extendedValue);
        else caller.zero_extended();
        caller.extendedSet = false;
    }
    runner.currentLine = savedLine;
    if (runner.state != RS_TERMINATING) runner.state = savedState;
    runner.currentWait = savedWait;
    runner.pop_frame();
    if (pushScope) runner.variables->pop_local_scope();
    if (runner.blocks.size() > runner.blockBase) runner.unwind_blocks(runner.blockBase);
    runner.blockBase = savedBase;
    return returned;
}

UnknownFunctionHandler g_unknownFunctions = nullptr;

// A name that is no script function: its arguments are evaluated, then the plug-ins are asked.
void call_unknown(ScriptRunner& runner, const TokenLine& line, int32_t& index, Variant& result) {
    ArgumentList args(runner);
    int32_t close = 0;
    evaluate_arguments(runner, line, index, args, close);
    const Token& name = line[index];
    if (!g_unknownFunctions || !g_unknownFunctions(runner, name.text, args.span(), result, name.column))
        runner.fail(ERR_UNKNOWN_FUNCTION, name.column);
    index = close + 1;
}

}  // namespace

void install_unknown_function_handler(UnknownFunctionHandler handler) { g_unknownFunctions = handler; }

void call_function(ScriptRunner& runner, const TokenLine& line, int32_t& index, Variant& result) {
    const Token& name = line[index];
    int32_t close = -1;
    const UserFunction* found = called_function(runner, line, index, close);
    if (!found) {
        call_unknown(runner, line, index, result);
        return;
    }
    const UserFunction& function = *found;
    int32_t open = index + 1;
    if (close < 0) runner.fail(ERR_ARGUMENT_LIST, name.column);

    // Arguments, one per parameter while both remain.
    ReferencePins pins(runner.referencePins);
    ArgumentList args(runner);
    int32_t at = open + 1;
    while (at != close && args.size() < function.maxParams) {
        const UserParameter& parameter = function.params[size_t(args.size())];
        Variant& argument = args.add();
        if (parameter.byReference && line[at].kind == TK_VARIABLE)
            reference_argument(runner, line, at, close, parameter, argument);
        else
            evaluate(runner, line, at, argument, close);
        if (at == close) break;
        if (line[at].kind != TK_COMMA || at + 1 == close) runner.fail(ERR_ARGUMENT_LIST, line[at].column);
        ++at;
    }
    int32_t count = args.size();
    if (count < function.minParams || at != close) runner.fail(ERR_ARGUMENT_COUNT, name.column);
    invoke_function(runner, function, args.span(), result);
    index = close + 1;
    if (runner.state == RS_TERMINATING) throw ScriptAbort();
}

bool invoke_function(ScriptRunner& runner, const UserFunction& function, std::span<Variant> args, Variant& result) {
    // Parameters become the first entries of the new scope, in order: the given values where
    // they lie (or the variables the references name), then the defaults of the rest.
    const CallShape& shape = call_shape(runner, function);
    const CallShape::Parameter* params = shape.params.data();
    size_t count = args.size(), total = shape.params.size();
    LocalScope& scope = runner.variables->push_local_scope(function.headerLine);
    ScopeGuard guard{*runner.variables};
    scope.reserve(int32_t(total));
    // A new scope is empty; its mask may hold the defaults' bits before they are bound.
    scope.mask = shape.mask;
    scope.count = int32_t(count);
    VarNode* const* nodes = scope.nodes.data();
    for (size_t k = 0; k < count; ++k) {
        VarNode* node = nodes[k];
        Variant* target = args[k].reference();
        node->value = target ? target : &args[k];
        node->flags = params[k].flags | VAR_ALIAS;
        node->symbol = params[k].symbol;
    }
    for (size_t k = count; k < total; ++k) {
        VarNode* node = scope.add(params[k].symbol, params[k].flags);
        int32_t position = 0;
        evaluate(runner, params[k].fallback, position, node->own);
    }

    int32_t savedArgCount = runner.argCount;
    runner.argCount = int32_t(count);
    bool returned = nested_run(runner, function, shape.body, false, &result, true);
    runner.argCount = savedArgCount;
    return returned;
}

bool ScriptRunner::call_script_function(const UserFunction& function, bool pushScope, Variant* result,
                                        bool handBackErrors) {
    return nested_run(*this, function, functionCode->body(*this, function), pushScope, result, handBackErrors);
}

bool run_function_body(ScriptRunner& runner, const UserFunction& function, bool withLocalScope, Variant* result) {
    int32_t savedArgCount = runner.argCount;
    runner.argCount = 0;
    bool returned = runner.call_script_function(function, withLocalScope, result);
    runner.argCount = savedArgCount;
    return returned;
}

}  // namespace wisp
