// Pictures, icons, drawings and embedded objects: the built-ins that create them or change
// what they show.
#include "builtins/win32/com/com_value.h"
#include "builtins/win32/gui/gui_family.h"

namespace wisp::gui {

// Turns script arguments into calls on the GUI layer for pictures, icons, drawings and COM
// objects. object_create obtains an object, by name or from the script, and asks create_control to
// host it. The other handlers find a control or window record and report what the lower-level call
// returned, or 0 when there is no record.
int32_t object_create(ScriptRunner& runner, Args args, Variant& result) {
    GuiState& gui = state_of(runner);
    ensure_com();
    static const bool oleReady = SUCCEEDED(OleInitialize(nullptr));  // in-place activation needs OLE
    (void)oleReady;
    win32::ComPtr<IUnknown> object;
    if (args[0].is_string()) {
        create_object(args[0].text(), object.out());
    } else if (IUnknown* given = unknown_of(args[0])) {
        // The ComPtr releases a reference when it goes, so it is given one of its own and the
        // script's value keeps its reference.
        given->AddRef();
        object = win32::ComPtr<IUnknown>(given);
    }
    CreateRequest request;
    request.kind = Kind::embedded_object;
    // A plain pointer: the local ComPtr keeps the object alive until this function returns.
    request.object = object.get();
    // Arguments 1 to 6 fill numbers 0 to 5. With four arguments only numbers 0 to 2 are written
    // and the rest keep the request's defaults.
    for (size_t k = 0; k < 6 && k + 1 < args.size(); ++k) request.numbers[k] = number_or(args, k + 1);
    int32_t id = object ? create_control(runner, gui, request) : 0;
    if (id == 0) set_call_error(runner, 1);
    result.set_int32(id);
    return kBuiltinDone;
}

int32_t control_set_image(ScriptRunner& runner, Args args, Variant& result) {
    GuiState& gui = state_of(runner);
    ControlRecord* c = gui.control(args[0].to_int32());
    Variant which = argument_given(args, 2) ? args[2] : Variant::from_int32(0);
    result.set_int32(c && set_image(gui, *c, args[1].text(), which, number_or(args, 3, 0) == 1) ? 1 : 0);
    return kBuiltinDone;
}

int32_t window_set_icon(ScriptRunner& runner, Args args, Variant& result) {
    GuiState& gui = state_of(runner);
    WindowRecord* w = window_argument(gui, args, 2);
    result.set_int32(w && set_window_icon(*w, args[0].text(), number_or(args, 1)) ? 1 : 0);
    return kBuiltinDone;
}

int32_t drawing_add_command(ScriptRunner& runner, Args args, Variant& result) {
    ControlRecord* c = state_of(runner).control(args[0].to_int32());
    int32_t command = args[1].to_int32();
    int32_t numbers[6];
    for (size_t k = 0; k < 6; ++k) numbers[k] = number_or(args, k + 2, command == 8 ? -1 : 0);  // colours: keep
    result.set_int32(c ? add_drawing_command(*c, command, numbers) : 0);
    return kBuiltinDone;
}

}  // namespace wisp::gui
