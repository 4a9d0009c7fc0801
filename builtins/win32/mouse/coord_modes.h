// The coordinate modes of mouse, pixel and caret functions: the origin each subtracts from screen coordinates.
#pragma once

#include <windows.h>

#include <cstdint>

namespace wisp {

// Mode 0: the reference window's top-left corner; 1: the screen; 2: its client area's
// top-left; any other mode: the screen.
POINT coordinate_origin(int32_t mode, HWND reference);

}  // namespace wisp
