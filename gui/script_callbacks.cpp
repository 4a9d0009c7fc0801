// Script functions called from inside message dispatching: window-message callbacks and the
// comparison of a list-view sort. Both run synchronously with the runner's state saved.
#include <string_view>

#include "engine/calls.h"
#include "gui/gui_state.h"
#include "gui/gui_words.h"
#include "platform/platform.h"

namespace wisp::gui {

namespace {

// Length of the argument arrays that answer_by_callback and compare_items fill; a call passes the
// leading part that the script function takes.
constexpr int32_t kMaxCallbackParams = 4;

// A false answer leaves a window message to its ordinary handling and makes a sort treat the two
// rows as equal.
bool may_call_script(const GuiState& gui) {
    return gui.runner && !gui.tearingDown && !gui.runner->paused && gui.runner->state != RS_TERMINATING;
}

// Calls `upperName` with the first `count` of `values`; true when it returned a value.
bool call_synchronously(ScriptRunner& runner, const WString& upperName, std::span<const Variant> values, Variant& out) {
    // The old flag is put back rather than cleared because calls nest: a callback may cause a
    // different message that has a callback too, and the inner return must not end the outer
    // call's protection.
    const bool wasInside = runner.inDirectCallback;
    runner.inDirectCallback = true;  // no message pumping meanwhile
    bool returned = false;
    call_script_function_by_name(runner, upperName, values, 0, out, returned, true);
    runner.inDirectCallback = wasInside;
    // A script that is ending yields no usable value, even if its function did return.
    return returned && runner.state != RS_TERMINATING;
}

bool is_continue(const Variant& v) {
    if (!v.is_string()) return false;
    // Both sides are upper-cased, so the match ignores case; the keyword is converted once and
    // kept.
    static const WString word = platform::upper_cased(WString(u"" WISP_GUI_MESSAGE_CONTINUE));
    return platform::upper_cased(v.text()) == word;
}

Variant handle_value(uintptr_t value) {
    Variant v;
    v.set_handle(uint32_t(value));
    return v;
}

// Lives on the stack of sort_by_function. That is enough because SendMessageW returns after the
// sort has finished.
struct SortContext {
    GuiState* gui;
    int32_t viewId;
    int32_t column;
};

int CALLBACK compare_items(LPARAM first, LPARAM second, LPARAM context) {
    const SortContext& sort = *reinterpret_cast<const SortContext*>(context);
    GuiState& gui = *sort.gui;
    if (!may_call_script(gui)) return 0;
    // Looked up by identifier for each comparison, since the script function may have deleted the
    // view during an earlier one.
    ControlRecord* view = gui.control(sort.viewId);
    if (!view) return 0;
    const Variant values[kMaxCallbackParams] = {Variant::from_int32(sort.viewId), Variant::from_int32(int32_t(first)),
                                                Variant::from_int32(int32_t(second)), Variant::from_int32(sort.column)};
    Variant answer;
    // sortParamCount must lie within 0 to kMaxCallbackParams, because the span is cut from that
    // array.
    if (!call_synchronously(*gui.runner, view->sortFunction, std::span(values, size_t(view->sortParamCount)), answer)) return 0;
    int64_t order = answer.to_int64();
    // Reduced to a sign before narrowing: an answer of 4294967296 cast straight to 32 bits would
    // become 0.
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

}  // namespace

bool answer_by_callback(GuiState& gui, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& answer) {
    // A message that recurs inside its own callback takes the ordinary path, which stops endless
    // recursion; other messages may still nest.
    if (gui.messageCallbacks.empty() || int32_t(message) == gui.messageInCallback || !may_call_script(gui)) return false;
    const WString* function = nullptr;
    // There is no early exit, so the last matching entry wins.
    for (const auto& entry : gui.messageCallbacks)
        if (entry.message == message) function = &entry.function;
    if (!function) return false;
    const UserFunction* target = gui.runner->find_function(*function);
    if (!target || target->maxParams > kMaxCallbackParams) return false;
    const Variant values[kMaxCallbackParams] = {handle_value(uintptr_t(hwnd)), Variant::from_int32(int32_t(message)),
                                                handle_value(wParam), handle_value(uintptr_t(lParam))};
    const WString name = *function;  // the callback may change the registrations
    const int32_t outer = gui.messageInCallback;
    gui.messageInCallback = int32_t(message);
    Variant value;
    bool returned = call_synchronously(*gui.runner, name, std::span(values, size_t(target->maxParams)), value);
    gui.messageInCallback = outer;
    gui.runner->wake_events();  // events held back meanwhile
    // The callback may have deleted the window. Answering 0 here keeps window_procedure from
    // handling the message for a record that is gone.
    if (!gui.window_of(hwnd)) {
        answer = 0;
        return true;
    }
    // Without a value, or with the continue keyword, the built-in handling still runs.
    if (!returned || is_continue(value)) return false;
    answer = LRESULT(value.to_int64());
    return true;
}

void sort_by_function(GuiState& gui, ControlRecord& view, int32_t viewId) {
    // A non-zero sortControl means a sort is under way, so a second one cannot start from inside
    // the comparison.
    if (view.sortFunction.empty() || gui.sortControl || !may_call_script(gui)) return;
    SortContext context{&gui, viewId, view.sortColumn};
    HWND hwnd = view.hwnd;
    // Set for the duration of the sort, so that in_running_sort can tell which view is being
    // reordered.
    gui.sortControl = viewId;
    SendMessageW(hwnd, LVM_SORTITEMS, WPARAM(&context), LPARAM(compare_items));
    gui.sortControl = 0;
    gui.runner->wake_events();  // events held back meanwhile
}

// With a window index of 0 or more the question is about that whole window; with a negative one it
// is about the control, which matches as the view itself or as one of its items.
bool in_running_sort(const GuiState& gui, const ControlRecord* c, int32_t window) {
    const ControlRecord* view = gui.sortControl ? gui.control(gui.sortControl) : nullptr;
    if (!view) return false;
    if (window >= 0) return view->window == window;
    return c == view || (c && c->container == view->hwnd);
}

}  // namespace wisp::gui
