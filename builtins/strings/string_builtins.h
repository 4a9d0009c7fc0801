// The string and regular-expression built-ins as plain operations, and their adapter to handlers.
//
// Each operation reads its arguments, writes the result and records the error and extended
// values in a CallOutcome; one adapter hands the outcome to the runner's call frame. So the
// operations run without a script runner, which is how the unit tests call them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>

#include "builtins/api.h"
#include "values/variant.h"

namespace wisp {

class ArrayBlock;

// What an operation reports beside its result (the call path has already set 0 and Int32 0).
struct CallOutcome {
    int32_t error = 0;
    bool extendedSet = false;
    int32_t extended = 0;
    void set_extended(int32_t v) { extended = v; extendedSet = true; }
};

using TextOperation = void (*)(std::span<Variant> args, Variant& result, CallOutcome& out);

struct TextBinding {
    BuiltinRole role;
    TextOperation operation;
};

// The operation of a row of the strings or regex group; null for any other row.
TextOperation text_operation(BuiltinRole role);
std::span<const TextBinding> string_operations();
std::span<const TextBinding> regex_operations();

// Runs an operation and stores its outcome in the runner's current call frame (which the call
// path has reset, so an outcome that says nothing leaves it alone).
template <const auto& Table, size_t I>
int32_t text_handler(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    CallOutcome out;
    Table[I].operation(args, result, out);
    if (out.error) set_call_error(runner, out.error);
    if (out.extendedSet) set_call_extended(runner, out.extended);
    return kBuiltinDone;
}
// The handler bindings of a table of operations.
template <const auto& Table, size_t... I>
constexpr std::array<BuiltinBinding, sizeof...(I)> text_bindings(std::index_sequence<I...>) {
    return {{{Table[I].role, &text_handler<Table, I>}...}};
}

// Shared argument readers: absent arguments read as the given default.
inline int32_t int_arg(std::span<Variant> args, size_t i, int32_t absent) {
    return i < args.size() ? int32_of(args[i]) : absent;
}
// Makes `v` a one-dimensional array of n elements (n may be 0) and returns its store.
ArrayBlock& make_list(Variant& v, int32_t n);

}  // namespace wisp
