// The handlers of the mouse group, by file: pointer and buttons (pointer.cpp), screen pixels (pixels.cpp).
#pragma once

#include "builtins/api.h"

namespace wisp {

// Gives the handlers one common signature, so that a single binding table can hold them all. The
// runner supplies options and takes call errors, args holds the script's arguments, and result
// receives the value. Handlers read their required arguments by position without checking the
// count, so callers must supply them.
int32_t mouse_click(ScriptRunner& runner, std::span<Variant> args, Variant& result);
int32_t mouse_drag(ScriptRunner& runner, std::span<Variant> args, Variant& result);
int32_t mouse_press(ScriptRunner& runner, std::span<Variant> args, Variant& result);
int32_t mouse_release(ScriptRunner& runner, std::span<Variant> args, Variant& result);
int32_t mouse_wheel(ScriptRunner& runner, std::span<Variant> args, Variant& result);
int32_t mouse_move(ScriptRunner& runner, std::span<Variant> args, Variant& result);
int32_t mouse_position(ScriptRunner& runner, std::span<Variant> args, Variant& result);
int32_t mouse_cursor_shape(ScriptRunner& runner, std::span<Variant> args, Variant& result);
int32_t pixel_color(ScriptRunner& runner, std::span<Variant> args, Variant& result);
int32_t pixel_search(ScriptRunner& runner, std::span<Variant> args, Variant& result);
int32_t pixel_checksum(ScriptRunner& runner, std::span<Variant> args, Variant& result);

}  // namespace wisp
