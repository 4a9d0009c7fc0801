// Calls of script functions by name: each value travels in a temporary of its own, so a
// by-reference parameter is bound to the temporary and never reaches the caller's variables.
#include <optional>
#include <vector>

#include "engine/calls.h"
#include "engine/script_runner.h"
#include "platform/platform.h"
#include "values/array_block.h"

namespace wisp {

namespace {

// What a callback must find unchanged when it returns, the interrupted frame's error and
// extended values too (the call hands its own back to that frame).
struct ExecutionState {
    RunState state;
    int32_t currentLine;
    bool leaveLoop;
    int32_t builtinColumn;
    int32_t argCount;
    CallFrame* frame;
    int32_t errorValue;
    bool errorSet;
    Variant extendedValue;
    bool extendedSet;

    explicit ExecutionState(ScriptRunner& r)
        : state(r.state), currentLine(r.currentLine), leaveLoop(r.leaveLoop), builtinColumn(r.builtinColumn),
          argCount(r.argCount), frame(&r.frame()), errorValue(frame->errorValue), errorSet(frame->errorSet),
          extendedValue(frame->extendedValue), extendedSet(frame->extendedSet) {}
    void restore(ScriptRunner& r) const {
        if (r.state != RS_TERMINATING) r.state = state;
        r.currentLine = currentLine;
        r.leaveLoop = leaveLoop;
        r.builtinColumn = builtinColumn;
        r.argCount = argCount;
        frame->errorValue = errorValue;
        frame->errorSet = errorSet;
        frame->extendedValue = extendedValue;
        frame->extendedSet = extendedSet;
    }
};

bool is_marker(const Variant& v) {
    return v.is_string() && platform::upper_cased(v.text()) == platform::upper_cased(WString(kCallArgumentMarker));
}

// The values to pass: values[first..], or the elements 1 and on of a single marked array.
std::vector<Variant> values_to_pass(std::span<const Variant> values, size_t first) {
    std::span<const Variant> given = first < values.size() ? values.subspan(first) : std::span<const Variant>();
    ArrayBlock* block = given.size() == 1 ? given[0].array() : nullptr;
    if (!block || block->dimension_count() != 1 || !block->is_created(0) || !is_marker(block->element(0)))
        return {given.begin(), given.end()};
    std::vector<Variant> elements(size_t(block->total() - 1));
    for (int32_t i = 1; i < block->total(); ++i) {
        if (block->is_created(i)) elements[size_t(i - 1)] = block->element(i);
        else elements[size_t(i - 1)].set_text(WString());
    }
    return elements;
}

}  // namespace

bool call_script_function_by_name(ScriptRunner& runner, const WString& upperName, std::span<const Variant> values,
                                  size_t first, Variant& result, bool& returned, bool saveState) {
    result.set_int32(0);
    returned = false;
    const UserFunction* function = runner.find_function(upperName);
    if (!function) return false;
    std::vector<Variant> temporaries = values_to_pass(values, first);
    int64_t count = int64_t(temporaries.size());
    if (count < function->minParams || count > function->maxParams) return false;
    std::vector<Variant> args(temporaries.size());
    for (size_t i = 0; i < args.size(); ++i) {
        if (function->params[i].byReference) args[i].set_reference(&temporaries[i]);
        else args[i] = std::move(temporaries[i]);
    }

    std::optional<ExecutionState> saved;
    if (saveState) saved.emplace(runner);
    try {
        returned = invoke_function(runner, *function, args, result);
    } catch (const ScriptAbort&) {
    }
    bool ok = runner.state != RS_TERMINATING;
    if (saved) saved->restore(runner);
    return ok;
}

}  // namespace wisp
