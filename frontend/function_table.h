// Script-defined functions: their headers, parameter lists and the table that finds them.
#pragma once

#include <cstdint>
#include <vector>

#include "frontend/token.h"
#include "base/wstring.h"

namespace wisp {

struct UserParameter {
    WString name;             // upper-case, without the marker
    bool byReference = false;
    bool isConst = false;
    bool hasDefault = false;
    bool negateDefault = false;  // default written with a leading minus
    Token defaultToken;       // the literal token of the default
};

struct UserFunction {
    WString name;             // upper-case
    int32_t headerLine = 0;   // logical line of the header
    int32_t endLine = 0;      // logical line of the matching function end
    int32_t maxParams = 0;    // declared parameters
    int32_t minParams = 0;    // first parameter with a default, or maxParams
    std::vector<UserParameter> params;  // the header's parameters, as parsed by the table builder
};

struct FunctionTable {
    std::vector<UserFunction> functions;  // definition order
    std::vector<int32_t> sortedByName;    // indices sorted by name, when there are 6 or more
    // Index of the function with this upper-case name, or -1.
    int32_t find(const WString& upper_name) const;
};

}  // namespace wisp
