// Built-ins of the arrays group: the size of an array's dimensions.
#include <array>

#include "builtins/api.h"
#include "values/array_block.h"

namespace wisp {

namespace {

// array_dimension_size(array [, dimension]): the size of a dimension (1 by default);
// dimension 0 gives the number of dimensions. Error 1: no array; error 2: no such dimension.
int32_t array_dimension_size(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    if (!args[0].is_array()) {
        result.set_int32(0);
        set_call_error(runner, 1);
        return kBuiltinDone;
    }
    int32_t k = args.size() > 1 ? args[1].to_int32() : 1;
    int32_t size = array_dimension(args[0], k);
    result.set_int32(size);
    if (size == 0 && args.size() > 1) set_call_error(runner, 2);
    return kBuiltinDone;
}

}  // namespace

void install_arrays_builtins() {
    static constexpr std::array<BuiltinBinding, 1> kBindings = {{
        {BuiltinRole::array_dimension_size, &array_dimension_size},
    }};
    install_builtins(BuiltinGroup::arrays, kBindings);
}

}  // namespace wisp
