// The mouse group's built-ins: pointer, buttons, wheel and cursor shape; screen pixels.
#include "builtins/win32/mouse/mouse_handlers.h"

namespace wisp {

// Ties each mouse and pixel role to its handler and registers the table under the mouse group. A
// further handler needs its declaration in mouse_handlers.h and a row here, or the role stays
// unbound by this table.
void install_mouse_builtins() {
    static const BuiltinBinding bindings[] = {
        {BuiltinRole::mouse_click, mouse_click},
        {BuiltinRole::mouse_drag, mouse_drag},
        {BuiltinRole::mouse_press, mouse_press},
        {BuiltinRole::mouse_release, mouse_release},
        {BuiltinRole::mouse_wheel, mouse_wheel},
        {BuiltinRole::mouse_move, mouse_move},
        {BuiltinRole::mouse_position, mouse_position},
        {BuiltinRole::mouse_cursor_shape, mouse_cursor_shape},
        {BuiltinRole::pixel_color, pixel_color},
        {BuiltinRole::pixel_search, pixel_search},
        {BuiltinRole::pixel_checksum, pixel_checksum},
    };
    install_builtins(BuiltinGroup::mouse, bindings);
}

}  // namespace wisp
