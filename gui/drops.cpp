// Drag and drop: files dropped from the shell onto controls that accept them, and list-view
// items dragged onto another control.
#include "gui/gui_state.h"
#include "platform/win32/win32_raii.h"

namespace wisp::gui {

namespace {

// Turns two kinds of drag into one drop announcement. A shell drop reaches drop_files in one
// piece: it finds the target, collects the file names and inserts them if the target is an edit
// control. A list-view drag runs through begin_list_drag, move_list_drag and end_list_drag, tied
// together by gui.dragSource and one shared drag image list. Both paths look for the target with
// control_at and, once they have one, finish in announce_drop.
constexpr UINT kMaxDroppedName = 259;
constexpr char16_t kDropSeparator[] = u"|";
HIMAGELIST dragImages = nullptr;  // while a list-view drag runs

bool is_edit(Kind k) { return k == Kind::text_field || k == Kind::text_area; }

// The first control of any GUI window under the screen point `at` that is visible, on its
// shown page and (with `accepting`) accepts drops; 0 when none.
int32_t control_at(const GuiState& gui, POINT at, bool accepting) {
    // Ids are tried in ascending order, so where rectangles overlap the lowest id wins, whatever
    // the z-order.
    for (int32_t id = kFirstControlId; id < int32_t(gui.controls.size()); ++id) {
        const ControlRecord* c = gui.control(id);
        if (!c || !c->hwnd || !IsWindowVisible(c->hwnd) || (accepting && !(c->state & ST_ACCEPT_DROP))) continue;
        // control() returns null when the window's record is gone, so this index needs no check.
        const WindowRecord& w = *gui.windows[size_t(c->window)];
        if (c->tabPage != kNoPage && c->tabPage != w.selectedTabPage) continue;
        RECT r = {};
        GetWindowRect(c->hwnd, &r);
        if (PtInRect(&r, at)) return id;
    }
    return 0;
}

// Announces a drop on `target`: the drop values, then the window's dropped event.
void announce_drop(GuiState& gui, int32_t target, int32_t source, const WString& files) {
    ControlRecord* c = gui.control(target);
    WindowRecord& w = *gui.windows[size_t(c->window)];
    set_event_value(*gui.runner, {u"UIDROPTARGET", Variant::from_int32(target)});
    set_event_value(*gui.runner, {u"UIDRAGSOURCE", Variant::from_int32(source)});
    set_event_value(*gui.runner, {u"UIDROPPEDFILES", Variant::from_text(files)});
    gui.queue_window_event(w, EV_DROPPED);
}

}  // namespace

void drop_files(GuiState& gui, WindowRecord& w, HDROP drop) {
    POINT at = {};
    DragQueryPoint(drop, &at);
    // DragQueryPoint gives client coordinates, while control_at compares against screen
    // rectangles.
    ClientToScreen(w.hwnd, &at);
    int32_t target = control_at(gui, at, true);
    if (!target) {
        // The beep is for a spot with no control at all; a control that merely refuses drops stays
        // silent.
        if (!control_at(gui, at, false)) MessageBeep(MB_OK);
        DragFinish(drop);
        return;
    }
    ControlRecord& c = *gui.control(target);
    UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    WString inserted;
    for (UINT k = 0; k < count; ++k) {
        // The size passed includes the terminator, the returned length does not; a longer name is
        // cut to 259 characters.
        wchar_t name[kMaxDroppedName + 1] = {};
        UINT length = DragQueryFileW(drop, k, name, kMaxDroppedName + 1);
        inserted += win32::from_wide(name, int32_t(length));
        // Two files give "a|b" in most kinds, but "a\r\nb\r\n" in a text area, where the last name
        // ends its line too.
        if (c.kind == Kind::text_area) inserted += u"\r\n";
        else if (k + 1 < count) inserted += kDropSeparator;
    }
    DragFinish(drop);
    if (is_edit(c.kind)) {
        DWORD start = 0;
        // The start must be read before the replacement moves the caret. With start 5 and 7
        // characters inserted, 5 to 12 ends up selected.
        SendMessageW(c.hwnd, EM_GETSEL, WPARAM(&start), 0);
        SendMessageW(c.hwnd, EM_REPLACESEL, TRUE, LPARAM(win32::wide(inserted)));
        SendMessageW(c.hwnd, EM_SETSEL, start, LPARAM(start + DWORD(inserted.length())));
    }
    announce_drop(gui, target, -1, inserted);
}

void begin_list_drag(GuiState& gui, WindowRecord& w, int32_t viewId, POINT at) {
    if (!dragImages) {
        dragImages = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 0);
        ImageList_AddIcon(dragImages, LoadIconW(nullptr, IDI_APPLICATION));
    }
    gui.dragSource = viewId;
    // The negative hot spot draws the image 8 pixels right of and 16 below the cursor.
    ImageList_BeginDrag(dragImages, 0, -8, -16);
    ClientToScreen(gui.control(viewId)->hwnd, &at);
    // Without a lock window the drag position is in screen coordinates, hence the conversion
    // above.
    ImageList_DragEnter(nullptr, at.x, at.y);
    SetCapture(w.hwnd);
    set_event_value(*gui.runner, {u"UIDRAGSOURCE", Variant::from_int32(viewId)});
}

void move_list_drag(GuiState& gui) {
    if (!gui.dragSource) return;
    POINT at = {};
    GetCursorPos(&at);
    ImageList_DragMove(at.x, at.y);
}

void end_list_drag(GuiState& gui) {
    int32_t source = gui.dragSource;
    if (!source) return;
    // Cleared before anything else, so a nested call during the clean-up returns at once.
    gui.dragSource = 0;
    ImageList_DragLeave(nullptr);
    ImageList_EndDrag();
    ImageList_Destroy(dragImages);
    dragImages = nullptr;
    ReleaseCapture();
    POINT at = {};
    GetCursorPos(&at);
    int32_t target = control_at(gui, at, true);
    ControlRecord* view = gui.control(source);
    if (!target || target == source || !view) return;
    ControlRecord& c = *gui.control(target);
    if (is_edit(c.kind)) {
        Variant selected, text;
        read_control(gui, *view, false, selected);
        // The view's value is the selected item's control id. The test for a positive id matters
        // because control() takes a negative one as the last created control. With no item, the
        // text stays empty and the edit control is cleared.
        if (ControlRecord* item = gui.control(selected.to_int32()); item && selected.to_int32() > 0)
            read_control(gui, *item, true, text);
        SetWindowTextW(c.hwnd, win32::wide(text.text()));
        SendMessageW(c.hwnd, EM_SETSEL, 0, -1);
    }
    announce_drop(gui, target, source, WString());
}

}  // namespace wisp::gui
