// Script functions behind window messages and list-view sorting, and keyboard accelerators.
#include <algorithm>
#include <vector>

#include "builtins/win32/gui/gui_family.h"
#include "builtins/win32/hotkeys/hotkey_text.h"

namespace wisp::gui {

namespace {

// Connects script functions and key combinations to the GUI state: a list view gets the name of
// its sort function, a window message the name of its handler, and a window an accelerator table.
// The first two store names, not function pointers, and an empty name clears the entry. Each
// function sets its result to 0 before the checks and to 1 at the end, so an early return reports
// failure.
constexpr int32_t kMaxSortParams = 4;

// Element (row, column) of a two-dimensional array; empty text when not created.
Variant cell(ArrayBlock& table, int32_t row, int32_t column) {
    // Elements lie row by row: with 3 columns, row 2 and column 1 give 2 * 3 + 1 = 7.
    int32_t i = row * table.size(1) + column;
    return table.is_created(i) ? table.element(i) : Variant::from_text(WString());
}

}  // namespace

int32_t list_view_set_sort_function(ScriptRunner& runner, Args args, Variant& result) {
    GuiState& gui = state_of(runner);
    result.set_int32(0);
    WString name;
    if (!function_argument(runner, args[1], name, 2)) return kBuiltinDone;
    const UserFunction* function = name.empty() ? nullptr : runner.find_function(name);
    // A function taking too many parameters is refused before the control is touched, so an
    // earlier sort function stays set.
    if (function && function->maxParams > kMaxSortParams) {
        set_call_error(runner, 1);
        return kBuiltinDone;
    }
    ControlRecord* c = gui.control(args[0].to_int32());
    if (!c || c->kind != Kind::list_view) return kBuiltinDone;
    c->sortFunction = name;
    c->sortParamCount = function ? function->maxParams : 0;
    result.set_int32(1);
    return kBuiltinDone;
}

int32_t window_message_register(ScriptRunner& runner, Args args, Variant& result) {
    GuiState& gui = state_of(runner);
    result.set_int32(0);
    UINT message = UINT(args[0].to_int32());
    WString name;
    if (!function_argument(runner, args[1], name)) return kBuiltinDone;
    auto& list = gui.messageCallbacks;
    // A message has at most one entry: a second registration replaces the name, and removing one
    // that is absent returns 0.
    auto found = std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry.message == message; });
    if (name.empty()) {
        if (found == list.end()) return kBuiltinDone;
        list.erase(found);
    } else if (found != list.end()) {
        found->function = name;
    } else {
        list.push_back({message, name});
    }
    result.set_int32(1);
    return kBuiltinDone;
}

int32_t window_set_accelerators(ScriptRunner& runner, Args args, Variant& result) {
    GuiState& gui = state_of(runner);
    WindowRecord* w = window_argument(gui, args, 1);
    result.set_int32(0);
    if (!w) return kBuiltinDone;
    ArrayBlock* table = args[0].array();
    std::vector<ACCEL> entries;
    // Another shape leaves entries empty, which clears the window's accelerators and still returns
    // 1.
    if (table && table->dimension_count() == 2 && table->size(1) >= 2) {
        for (int32_t row = 0; row < table->size(0); ++row) {
            HotkeyCombination key;
            // The old table is not destroyed until the rows have been parsed, so one bad text
            // leaves the existing accelerators in force.
            if (!parse_hotkey_text(cell(*table, row, 0).text(), key)) return kBuiltinDone;
            BYTE flags = FVIRTKEY;
            if (key.modifiers & MOD_SHIFT) flags |= FSHIFT;
            if (key.modifiers & MOD_CONTROL) flags |= FCONTROL;
            if (key.modifiers & MOD_ALT) flags |= FALT;
            entries.push_back({flags, WORD(key.virtualKey), WORD(cell(*table, row, 1).to_int32())});
        }
    }
    if (w->accelerators) DestroyAcceleratorTable(w->accelerators);
    w->accelerators = nullptr;
    if (gui.acceleratorWindow == w->index) gui.acceleratorWindow = -1;
    if (!entries.empty()) {
        w->accelerators = CreateAcceleratorTableW(entries.data(), int(entries.size()));
        // The new table becomes the active one at once only if its window is in the foreground.
        if (GetForegroundWindow() == w->hwnd) gui.acceleratorWindow = w->index;
    }
    result.set_int32(1);
    return kBuiltinDone;
}

}  // namespace wisp::gui
