// Lookup in the table of script-defined functions: binary search from 6 functions, linear below.
#include "frontend/function_table.h"

namespace wisp {

int32_t FunctionTable::find(const WString& name) const {
    if (sortedByName.empty()) {
        for (size_t i = 0; i < functions.size(); ++i)
            if (functions[i].name == name) return int32_t(i);
        return -1;
    }
    int32_t low = 0, high = int32_t(sortedByName.size()) - 1;
    while (low <= high) {
        int32_t mid = (low + high) / 2;
        int32_t index = sortedByName[size_t(mid)];
        auto order = name.view().compare(functions[size_t(index)].name.view());
        if (order == 0) return index;
        if (order < 0) high = mid - 1;
        else low = mid + 1;
    }
    return -1;
}

}  // namespace wisp
