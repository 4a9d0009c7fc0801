// The numeric group's files beyond math_builtins.cpp, whose installer calls these.
#pragma once

namespace wisp {

void install_conversion_builtins();
void install_type_builtins();

}  // namespace wisp
