// The handler of every built-in row: the handler type, the groups' installation and the lookup.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "builtins/table/builtin_table.h"
#include "values/variant.h"

namespace wisp {

class ScriptRunner;

constexpr int32_t kBuiltinDone = 0;
constexpr int32_t kBuiltinAbandon = 1;

using BuiltinHandler = int32_t (*)(ScriptRunner& runner, std::span<Variant> args, Variant& result);

struct BuiltinBinding {
    BuiltinRole role;
    BuiltinHandler handler;  // null: the function is not available in this build
};

// Stores handlers in their rows; called by the groups' installers. A binding for a row of
// another group is not stored but listed by misplaced_bindings().
void install_builtins(BuiltinGroup group, std::span<const BuiltinBinding> bindings);
const std::vector<BuiltinRole>& misplaced_bindings();
namespace detail {
extern BuiltinHandler gHandlers[kBuiltinCount];  // null: not installed (yet)
BuiltinHandler installed_handler(int32_t index);
}  // namespace detail

// The handler of table row `index`, or null when none is installed; every group is
// installed at the first null read, so installed rows are reached without a guard.
inline BuiltinHandler builtin_handler(int32_t index) {
    BuiltinHandler h = detail::gHandlers[index];
    return h ? h : detail::installed_handler(index);
}
// The error a call of a row without a handler ends with: not in this build (a Windows-only
// row in wisp-host, or one bound to null), else not available.
int32_t builtin_unavailable_error(int32_t index);

}  // namespace wisp
