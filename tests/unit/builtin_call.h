// Test helper: calls a built-in's handler directly, as the call path would.
#pragma once

#include <vector>

#include "builtins/api.h"
#include "engine/script_runner.h"

namespace wisp::testing_support {

inline Variant call(ScriptRunner& runner, BuiltinRole role, std::vector<Variant> args) {
    Variant result = Variant::from_int32(1);
    builtin_handler(builtin_index(role))(runner, args, result);
    return result;
}

inline Variant text(const char16_t* s) { return Variant::from_text(s); }
inline Variant number(int32_t n) { return Variant::from_int32(n); }

}  // namespace wisp::testing_support
