// The dynamic built-ins: a script function called by a computed name, variables read, assigned
// and tested by a computed name, and the call that only evaluates its arguments.
#include "builtins/api.h"
#include "engine/calls.h"
#include "engine/script_runner.h"
#include "engine/variables.h"
#include "errors/error_codes.h"
#include "platform/platform.h"

namespace wisp {

namespace {

// Serves script calls whose function or variable is named by a computed text. Each handler that
// takes a name upper-cases it before the lookup, then works through the runner: calls go to the
// script function by name, reads and writes go to its variables. Failures the script can handle
// come back as a result plus an error value, while nesting too deep is fatal. The nesting count
// lives in a slot on the runner, so calls made inside other dynamic calls share it.
constexpr int32_t kMaxDynamicCallDepth = 3900;
constexpr int32_t kCallFailedError = 57005;     // 0xDEAD
constexpr int32_t kCallFailedExtended = 48879;  // 0xBEEF

// VarSet flags.
constexpr int32_t kSetLocal = 1;
constexpr int32_t kSetGlobal = 2;
constexpr int32_t kSetExistingOnly = 4;

WString upper_name(const Variant& v) { return platform::upper_cased(v.text()); }

// Whether a name can be a variable's: letters, digits and underscores only.
bool valid_variable_name(const WString& name) {
    if (name.empty()) return false;
    for (int32_t i = 0; i < name.length(); ++i) {
        char16_t c = name[i];
        bool ok = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
        if (!ok) return false;
    }
    return true;
}

// The dynamic calls in progress on a runner.
struct DynamicCalls : RunnerSlot {
    int32_t depth = 0;
};

// Counts one call for as long as the guard lives, so each return path of the caller lowers the
// count again. It holds a reference to the runner's own counter, not a copy.
struct DepthGuard {
    int32_t& depth;
    explicit DepthGuard(int32_t& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
};

int32_t call_function_by_name(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    int32_t& calls = runner.slot<DynamicCalls>().depth;
    // Tested before the guard is built, so a refused call leaves the count alone: with 3899 calls
    // in progress one more is let in, with 3900 it is fatal.
    if (calls >= kMaxDynamicCallDepth) return builtin_fatal(runner, ERR_NESTING_TOO_DEEP);
    DepthGuard depth(calls);
    bool returned = false;
    if (call_script_function_by_name(runner, upper_name(args[0]), args, 1, result, returned, false))
        return kBuiltinDone;
    // This must come before the error values are set: a call that failed because the script is
    // ending abandons the statement instead of reporting a failed call.
    if (runner.state == RS_TERMINATING) return kBuiltinAbandon;  // the called function ended the script
    result.set_int32(0);
    set_call_error(runner, kCallFailedError);
    set_call_extended(runner, kCallFailedExtended);
    return kBuiltinDone;
}

int32_t variable_read_by_name(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    if (Variant* v = runner.variables->find(LOOKUP_AUTO, upper_name(args[0]))) {
        result = *v;
    } else {
        result.set_text(WString());
        set_call_error(runner, 1);
    }
    return kBuiltinDone;
}

int32_t variable_assign_by_name(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    WString name = upper_name(args[0]);
    int32_t flags = args.size() > 2 ? args[2].to_int32() : 0;
    // Global wins when both scope bits are given: flags 3 selects LOOKUP_GLOBAL.
    LookupMode mode = (flags & kSetGlobal) ? LOOKUP_GLOBAL : (flags & kSetLocal) ? LOOKUP_LOCAL : LOOKUP_AUTO;
    uint32_t stored = 0;
    // An invalid name is never looked up. For a valid one the lookup also fills `stored`, whose
    // VAR_CONST bit makes the next test refuse the assignment.
    Variant* target = valid_variable_name(name) ? runner.variables->find(mode, name, &stored) : nullptr;
    if (!valid_variable_name(name) || (target && (stored & VAR_CONST))) {
        result.set_int32(0);
        set_call_error(runner, 1);
    } else if (target) {
        *target = args[1];
    } else if (flags & kSetExistingOnly) {
        result.set_int32(0);
        // Error 2 tells a variable that does not exist apart from error 1, a bad name or a
        // constant.
        set_call_error(runner, 2);
    } else {
        runner.variables->set(mode, 0, args[1], name);
    }
    return kBuiltinDone;
}

int32_t variable_is_declared(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    WString name = upper_name(args[0]);
    Variables& variables = *runner.variables;
    // The local scope is asked first, so inside a function a local hides a global of the same name
    // and gives -1; otherwise a global gives 1 and no match 0.
    if (variables.in_function() && variables.find(LOOKUP_LOCAL, name)) result.set_int32(-1);
    else result.set_int32(variables.find(LOOKUP_GLOBAL, name) ? 1 : 0);
    return kBuiltinDone;
}

int32_t no_operation(ScriptRunner&, std::span<Variant>, Variant&) { return kBuiltinDone; }

constexpr BuiltinBinding kBindings[] = {
    {BuiltinRole::call_function_by_name, call_function_by_name},
    {BuiltinRole::variable_read_by_name, variable_read_by_name},
    {BuiltinRole::variable_assign_by_name, variable_assign_by_name},
    {BuiltinRole::variable_is_declared, variable_is_declared},
    {BuiltinRole::no_operation, no_operation},
};

}  // namespace

void install_dynamic_builtins() { install_builtins(BuiltinGroup::dynamic, kBindings); }

}  // namespace wisp
