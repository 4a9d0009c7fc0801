// The origins of the coordinate modes.
#include "builtins/win32/mouse/coord_modes.h"

namespace wisp {

POINT coordinate_origin(int32_t mode, HWND reference) {
    POINT origin = {0, 0};
    if (mode == 0) {
        RECT r;
        if (reference && GetWindowRect(reference, &r)) origin = {r.left, r.top};
    } else if (mode == 2 && reference) {
        ClientToScreen(reference, &origin);
    }
    return origin;
}

}  // namespace wisp
