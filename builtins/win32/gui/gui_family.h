// The gui family's handlers and the argument readers its files share.
#pragma once

#include "builtins/api.h"
#include "gui/gui_state.h"
#include "platform/platform.h"

namespace wisp::gui {

// Argument i as a number, -1 when omitted or the default keyword.
inline int32_t number_or(Args args, size_t i, int32_t fallback = -1) {
    // With the usual fallback an explicit -1 and an omitted argument look the same to the caller,
    // which is how many handlers express "keep" or "default". Callers for which that does not fit
    // pass their own fallback: window_set_state uses 5, so calling it with no state means state 5.
    return argument_given(args, i) ? args[i].to_int32() : fallback;
}
// An optional window argument: the named window (which becomes current; a handle that is no
// GUI window leaves none current) or the current one; null when there is none.
inline WindowRecord* window_argument(GuiState& gui, Args args, size_t i) {
    // Omitting the argument leaves the current window as it is; only an explicit handle changes
    // it.
    if (!argument_given(args, i)) return gui.current();
    WindowRecord* w = gui.window_of(reinterpret_cast<HWND>(uintptr_t(args[i].to_handle())));
    // This happens as soon as the argument is read, so a handler that goes on to reject another
    // argument has still switched the current window. window_set_event_function does so when the
    // event code is out of range.
    gui.currentWindow = w ? w->index : -1;
    return w;
}
// A function-name argument: true with the upper-case name (empty removes), false with error
// value `error` when it names no script function.
inline bool function_argument(ScriptRunner& runner, const Variant& v, WString& upper, int32_t error = 1) {
    // Lookup and storage both use this upper-case form, so the case a script writes the name in
    // does not matter.
    upper = platform::upper_cased(v.text());
    // An empty name skips the lookup, because it stands for removal and not for a function.
    if (upper.empty() || runner.find_function(upper)) return true;
    // The unknown name is still in `upper` at this point, so callers must return on false before
    // storing it.
    set_call_error(runner, error);
    return false;
}
// Window handles have only 32 significant bits, even in a 64-bit process, so the narrowing loses
// nothing and window_argument can turn the value back into an HWND.
inline void set_window_result(Variant& result, HWND hwnd) { result.set_handle(uint32_t(uintptr_t(hwnd))); }

// The handlers defined alongside this one share a convention: they return kBuiltinDone even when
// the request fails, and the script sees the failure in `result`, at times together with
// set_call_error.
int32_t window_create(ScriptRunner& runner, Args args, Variant& result);
int32_t window_delete(ScriptRunner& runner, Args args, Variant& result);
int32_t window_set_state(ScriptRunner& runner, Args args, Variant& result);
int32_t window_set_style(ScriptRunner& runner, Args args, Variant& result);
int32_t window_style_read(ScriptRunner& runner, Args args, Variant& result);
int32_t window_switch(ScriptRunner& runner, Args args, Variant& result);
int32_t window_start_group(ScriptRunner& runner, Args args, Variant& result);
int32_t window_set_layout_cursor(ScriptRunner& runner, Args args, Variant& result);
int32_t window_set_background_colour(ScriptRunner& runner, Args args, Variant& result);
int32_t window_set_control_background(ScriptRunner& runner, Args args, Variant& result);
int32_t window_set_control_text_colour(ScriptRunner& runner, Args args, Variant& result);
int32_t window_set_font(ScriptRunner& runner, Args args, Variant& result);

// Only the declaration is visible to files that include this header, so they cannot instantiate
// the body themselves. Each kind named in the binding table needs an instantiation in the file
// that defines the template, or the program will not link.
template <Kind K>
int32_t control_create(ScriptRunner& runner, Args args, Variant& result);
int32_t control_delete(ScriptRunner& runner, Args args, Variant& result);
int32_t control_handle(ScriptRunner& runner, Args args, Variant& result);
int32_t control_state_read(ScriptRunner& runner, Args args, Variant& result);
int32_t control_read(ScriptRunner& runner, Args args, Variant& result);
int32_t control_set_data(ScriptRunner& runner, Args args, Variant& result);
int32_t control_set_state(ScriptRunner& runner, Args args, Variant& result);
int32_t control_set_background_colour(ScriptRunner& runner, Args args, Variant& result);
int32_t control_set_text_colour(ScriptRunner& runner, Args args, Variant& result);
int32_t control_set_limit(ScriptRunner& runner, Args args, Variant& result);
int32_t control_move(ScriptRunner& runner, Args args, Variant& result);
int32_t control_set_resize_flags(ScriptRunner& runner, Args args, Variant& result);
int32_t control_send_message(ScriptRunner& runner, Args args, Variant& result);
int32_t control_set_font(ScriptRunner& runner, Args args, Variant& result);
int32_t control_set_style(ScriptRunner& runner, Args args, Variant& result);
int32_t control_query_message(ScriptRunner& runner, Args args, Variant& result);
int32_t window_cursor_info(ScriptRunner& runner, Args args, Variant& result);
int32_t control_set_cursor(ScriptRunner& runner, Args args, Variant& result);
int32_t control_set_tooltip(ScriptRunner& runner, Args args, Variant& result);
int32_t window_set_cursor(ScriptRunner& runner, Args args, Variant& result);
int32_t window_set_help_command(ScriptRunner& runner, Args args, Variant& result);

int32_t object_create(ScriptRunner& runner, Args args, Variant& result);
int32_t control_set_image(ScriptRunner& runner, Args args, Variant& result);
int32_t window_set_icon(ScriptRunner& runner, Args args, Variant& result);
int32_t drawing_add_command(ScriptRunner& runner, Args args, Variant& result);

int32_t event_next(ScriptRunner& runner, Args args, Variant& result);
// The target sits in a different place in the two setters: the window is an optional argument 2
// after code and name, while the control id is argument 0 and required.
int32_t window_set_event_function(ScriptRunner& runner, Args args, Variant& result);
int32_t control_set_event_function(ScriptRunner& runner, Args args, Variant& result);
int32_t event_control_trigger(ScriptRunner& runner, Args args, Variant& result);

int32_t list_view_set_sort_function(ScriptRunner& runner, Args args, Variant& result);
int32_t window_message_register(ScriptRunner& runner, Args args, Variant& result);
int32_t window_set_accelerators(ScriptRunner& runner, Args args, Variant& result);

}  // namespace wisp::gui
