// The formatting built-in's engine: a format text filled with values by printf conversions.
#pragma once

#include <span>

#include "values/variant.h"

namespace wisp {

// Copies `format`, turning "%%" into "%", the backslash sequences \\ \n \r \t into their
// characters (any other backslash pair into nothing), and each conversion (flags, width,
// precision, one of d i o u x X e E f g G s) into the next value formatted by it; conversions
// past the last value give nothing.
WString format_with_values(const WString& format, std::span<Variant> values);

}  // namespace wisp
