// The GUI state: the window class, the window and control tables, the brush cache, teardown
// and the run loop's dispatch of events in callback mode.
#include "gui/gui_state.h"

#include <commctrl.h>

#include "platform/message_pump.h"
#include "platform/platform.h"

namespace wisp::gui {

namespace {

// Keeps the window and control tables and runs queued events as script calls. state_of ties the
// state to its runner on first use and makes it the active one. Window handles lead back to
// records through a stored index or control id, which is then checked against the handle in the
// record. Control ids are table slots, so a released id can be given out again, and the caches
// that hold ids are cleared with it.
GuiState* activeState = nullptr;

void register_window_class() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    INITCOMMONCONTROLSEX classes = {sizeof classes, 0x13B};
    InitCommonControlsEx(&classes);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC;
    wc.lpfnWndProc = window_procedure;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    wc.hIconSm = LoadIconW(nullptr, IDI_APPLICATION);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kWindowClass;
    RegisterClassExW(&wc);
}

}  // namespace

GuiState* active_state() { return activeState; }

GuiState& state_of(ScriptRunner& runner) {
    GuiState& gui = runner.slot<GuiState>();
    // A null runner marks a fresh slot, so the state registers for events just once.
    if (!gui.runner) {
        gui.runner = &runner;
        runner.serve_events(gui, ScriptRunner::EventPhase::AfterTimers);
    }
    activeState = &gui;
    return gui;
}

GuiState::GuiState() {
    register_window_class();
    // The empty slots below kFirstControlId make the table index equal to the control id.
    controls.resize(kFirstControlId);
    platform::set_message_filter(pre_translate);
}

GuiState::~GuiState() {
    if (activeState == this) {
        activeState = nullptr;
        platform::set_message_filter(nullptr);
    }
    for (auto& [colour, entry] : brushes_) DeleteObject(entry.brush);
}

void GuiState::teardown(ScriptRunner&) {
    tearingDown = true;
    // The size is read again on each pass, because destroying a window can shorten the table
    // through destroy_window_record.
    for (size_t i = 0; i < windows.size(); ++i)
        if (windows[i]) DestroyWindow(windows[i]->hwnd);
    queue.clear();
    tearingDown = false;
}

bool GuiState::event_step(ScriptRunner& r) {
    // In these states events stay in the queue for a later step.
    if (!r.options.guiOnEvent || inEventFunction || messageInCallback != -1 || sortControl || r.state == RS_TERMINATING)
        return false;
    GuiEvent event;
    // At most one function runs per step. Events without a function name, or whose function does
    // not exist, are dropped and the next one is tried.
    while (queue.pop(event)) {
        if (event.function.empty()) continue;
        Variant window, control;
        window.set_handle(uint32_t(uintptr_t(event.window)));
        control.set_handle(uint32_t(uintptr_t(event.control)));
        if (call_event_function(r, event.function,
                                {{u"UIEVENT", Variant::from_int32(event.code)}, {u"UIEVENTWINDOW", window},
                                 {u"UIEVENTCONTROL", control}},
                                inEventFunction))
            return true;
    }
    return false;
}

int32_t system_colour(int32_t rgb) {
    if (rgb <= 0) return rgb;
    // 0xFF8000 keeps its middle byte 0x80 and becomes 0x0080FF. Zero and negative values such as
    // -1, no colour, have returned above.
    return (rgb & 0xFF00FF00) | ((rgb & 0xFF) << 16) | ((rgb >> 16) & 0xFF);
}

// ---- windows ----

WindowRecord* GuiState::window_of(HWND hwnd) const {
    if (!hwnd) return nullptr;
    LONG_PTR index = GetWindowLongPtrW(hwnd, GWLP_USERDATA);
    if (index < 0 || size_t(index) >= windows.size()) return nullptr;
    WindowRecord* w = windows[size_t(index)].get();
    // A foreign window's user data is often 0, which is a valid index, so only the handle
    // comparison identifies a window.
    return w && w->hwnd == hwnd ? w : nullptr;
}

WindowRecord* GuiState::current() const {
    return currentWindow >= 0 && size_t(currentWindow) < windows.size() ? windows[size_t(currentWindow)].get() : nullptr;
}

void GuiState::destroy_window_record(WindowRecord& window) {
    // release_control can trim the table's end, so the bound is read anew each time. The handles
    // are freed before it, as the record is gone afterwards.
    for (int32_t id = kFirstControlId; id < int32_t(controls.size()); ++id) {
        ControlRecord* c = controls[size_t(id)].get();
        if (!c || c->window != window.index) continue;
        if (c->font) DeleteObject(c->font);
        if (c->brush) brush_release(c->brush);
        if (c->contextPopup) DestroyMenu(c->contextPopup);
        if (c->tooltip) DestroyWindow(c->tooltip);
        release_control(id);
    }
    // Copied because `window` itself dies when its slot is reset below.
    int32_t index = window.index;
    if (window.accelerators) DestroyAcceleratorTable(window.accelerators);
    if (acceleratorWindow == index) acceleratorWindow = -1;
    if (window.backBrush) brush_release(window.backBrush);
    if (window.contextMenu) DestroyMenu(window.contextMenu);  // the menu bar goes with the window
    windows[size_t(index)].reset();
    --windowCount;
    if (currentWindow == index) currentWindow = -1;
    while (!windows.empty() && !windows.back()) windows.pop_back();
    // A sole remaining window becomes current; with several left, closing the current one leaves
    // none current.
    if (windowCount == 1) {
        for (auto& w : windows)
            if (w) currentWindow = w->index;
    }
    if (windowCount == 0 && pollTimer) {
        KillTimer(nullptr, pollTimer);
        pollTimer = 0;
    }
}

// ---- controls ----

ControlRecord* GuiState::control(int32_t id) const {
    // Before the first control lastControlId is -1 as well, which the range check below turns into
    // null.
    if (id < 0) id = lastControlId;
    if (id < kFirstControlId || id >= int32_t(controls.size())) return nullptr;
    ControlRecord* c = controls[size_t(id)].get();
    if (!c || c->window < 0 || size_t(c->window) >= windows.size() || !windows[size_t(c->window)]) return nullptr;
    return c;
}

int32_t GuiState::control_id(const ControlRecord& c) const {
    for (int32_t id = kFirstControlId; id < int32_t(controls.size()); ++id)
        if (controls[size_t(id)].get() == &c) return id;
    return 0;
}

ControlRecord* GuiState::control_by_window(HWND hwnd) {
    if (!hwnd) return nullptr;
    // A cached 0 finds no control, and the handle comparison rejects an entry whose slot has
    // changed hands.
    if (ControlRecord* c = control(lastFoundControl); c && lastFoundControl > 0 && c->hwnd == hwnd) return c;
    int32_t id = GetDlgCtrlID(hwnd);
    ControlRecord* c = id >= kFirstControlId ? control(id) : nullptr;
    if (!c || c->hwnd != hwnd) return nullptr;
    lastFoundControl = id;
    return c;
}

int32_t GuiState::allocate_control(std::unique_ptr<ControlRecord> record) {
    // The lowest free slot is taken first, so a deleted control's id may soon name a new one.
    for (int32_t id = kFirstControlId; id < int32_t(controls.size()); ++id) {
        if (controls[size_t(id)]) continue;
        controls[size_t(id)] = std::move(record);
        return id;
    }
    // At size 65535 the push still gives id 65535; at 65536 the table is full and 0 reports the
    // failure.
    if (int32_t(controls.size()) > kMaxControlId) return 0;
    controls.push_back(std::move(record));
    return int32_t(controls.size()) - 1;
}

void GuiState::release_control(int32_t id) {
    controls[size_t(id)].reset();
    // Both remembered ids are forgotten, or they would point to the next control placed in this
    // slot.
    if (lastFoundControl == id) lastFoundControl = 0;
    if (lastControlId == id) lastControlId = -1;
    while (int32_t(controls.size()) > kFirstControlId && !controls.back()) controls.pop_back();
}

void GuiState::set_background(ControlRecord& c, int32_t colour) {
    if (c.brush) brush_release(c.brush);
    c.brush = colour == -1 ? nullptr : brush_acquire(colour);
    c.backColour = colour;
}

// ---- brushes ----

HBRUSH GuiState::brush_acquire(int32_t colour) {
    // A new entry starts at count 0 and is raised below, so new and existing colours share one
    // path.
    auto [it, added] = brushes_.try_emplace(colour, BrushEntry{nullptr, 0});
    if (added) it->second.brush = CreateSolidBrush(COLORREF(colour));
    ++it->second.count;
    return it->second.brush;
}

void GuiState::brush_release(HBRUSH brush) {
    for (auto it = brushes_.begin(); it != brushes_.end(); ++it) {
        if (it->second.brush != brush) continue;
        if (--it->second.count <= 0) {
            DeleteObject(brush);
            brushes_.erase(it);
        }
        // Leaving here is required after the erase, which made the iterator invalid.
        return;
    }
}

}  // namespace wisp::gui
