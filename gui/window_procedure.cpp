// The window procedure of script windows: user actions become queued events; colours,
// resizing, dialog navigation and the 40 ms mouse sampling timer.
#include "gui/gui_state.h"

#include <commctrl.h>


namespace wisp::gui {

const wchar_t kWindowClass[] = L"WispScriptWindow";

namespace {

bool is_edit(Kind k) { return k == Kind::text_field || k == Kind::text_area; }

// Whether the control's kind raises an event for this notification.
bool raises_event(GuiState& gui, WindowRecord& w, int32_t id, ControlRecord& c, int32_t notification) {
    // Called from queue_control_event once focus changes and hidden controls are ruled out. For
    // edit fields it also keeps the pending edit up to date, so calling it has side effects.
    switch (c.kind) {
    case Kind::combo_box:
    case Kind::list_box:
        // LBN_SELCHANGE and CBN_SELCHANGE are both 1, so one test covers both kinds.
        return notification == 1;
    case Kind::text_area:
    case Kind::text_field:
        // 0 is no notification of the field itself; it comes from on_command, for instance after
        // Enter was pressed in the field.
        if (notification == 0) return true;
        // Typing does not raise an event, it just marks the field. Three typed letters give three
        // EN_CHANGE notifications and a single event once the focus leaves, Enter is pressed or
        // another event forces a flush.
        if (notification == EN_CHANGE) {
            // There is one pending slot per window, so another field's edit must be queued before
            // the slot is taken over.
            if (w.pendingEdit > 0 && w.pendingEdit != id) gui.flush_pending_edit(w);
            w.pendingEdit = id;
        } else if (notification == EN_KILLFOCUS && w.pendingEdit == id) {
            // Cleared before the event is raised, so that a later flush does not report the same
            // edit again.
            w.pendingEdit = 0;
            return true;
        }
        return false;
    case Kind::group_box:
    case Kind::picture:
    case Kind::label:
    case Kind::icon:
    case Kind::animation:
    case Kind::button:
    case Kind::checkbox:
    case Kind::drawing:
        return notification == 0;
    case Kind::radio_button:
        // The button that loses its mark may notify as well; testing the check state leaves one
        // event for the newly chosen button.
        return SendMessageW(c.hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
    case Kind::tab_page:
    case Kind::context_menu:
    case Kind::embedded_object:
        return false;
    // The remaining kinds accept whatever number they are given. A tab strip depends on this,
    // since its notification is the page index.
    default:
        return true;
    }
}

// The focus codes differ between control classes (BN_SETFOCUS is 6, LBN_SETFOCUS 4, CBN_SETFOCUS
// 3), so a number has meaning just together with the kind.
bool focus_notification(Kind k, int32_t n) {
    return (k == Kind::button || k == Kind::checkbox || k == Kind::radio_button ? n == BN_SETFOCUS
            : k == Kind::list_box                                                ? n == LBN_SETFOCUS
            : k == Kind::combo_box                                               ? n == CBN_SETFOCUS
            : is_edit(k) && n == EN_SETFOCUS);
}

// Takes the mouse position from the window's last sample, so the caller has to sample first if the
// event needs the current one.
GuiEvent control_event(int32_t id, const ControlRecord& c, const WindowRecord& w) {
    GuiEvent event;
    event.code = id;
    event.function = c.eventFunction;
    event.window = w.hwnd;
    event.control = c.hwnd;
    event.x = w.mouseX;
    event.y = w.mouseY;
    return event;
}

HBRUSH window_brush(const WindowRecord& w) { return w.backBrush ? w.backBrush : GetSysColorBrush(COLOR_BTNFACE); }

// Answers the WM_CTLCOLOR messages: text and background colours are set on the device context, and
// the returned brush fills the rest of the control.
LRESULT colour_control(GuiState& gui, WindowRecord& w, UINT message, HDC dc, HWND child) {
    ControlRecord* c = gui.control_by_window(child);
    if (!c && message == WM_CTLCOLOREDIT) c = gui.control_by_window(GetParent(child));  // a combo box's edit
    // Unknown windows, and sliders without a brush of their own, keep the system colours.
    if (!c || (c->kind == Kind::slider && !c->brush)) return DefWindowProcW(w.hwnd, message, WPARAM(dc), LPARAM(child));
    if (c->textColour != -1) SetTextColor(dc, COLORREF(c->textColour));
    if (c->brush) {
        // Must match the brush: this colour lies behind the letters and the brush around them, so
        // a difference would show as boxes behind the text.
        SetBkColor(dc, COLORREF(c->backColour));
        return LRESULT(c->brush);
    }
    switch (c->kind) {
    case Kind::combo_box:
    case Kind::text_area:
    case Kind::text_field: {
        bool readOnly = (GetWindowLongW(child, GWL_STYLE) & ES_READONLY) || !IsWindowEnabled(c->hwnd);
        // A read-only or disabled field gets the grey of the button face, while a combo box keeps
        // the window colour in either state.
        int colour = readOnly && c->kind != Kind::combo_box ? COLOR_BTNFACE : COLOR_WINDOW;
        SetBkColor(dc, GetSysColor(colour));
        return LRESULT(GetSysColorBrush(colour));
    }
    case Kind::list_box:
    case Kind::tree_view:
    case Kind::list_view:
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return LRESULT(GetSysColorBrush(COLOR_WINDOW));
    default:
        // The same choice as window_brush makes, so labels and similar controls blend into the
        // window; a backColour of -1 means that none was set.
        SetBkColor(dc, w.backColour == -1 ? GetSysColor(COLOR_BTNFACE) : COLORREF(w.backColour));
        return LRESULT(window_brush(w));
    }
}

// Menu items, accelerators and dialog keys come without a sender, controls come with one. These
// sources are brought to one control identifier and notification, which queue_control_event then
// judges.
LRESULT on_command(GuiState& gui, WindowRecord& w, WPARAM wParam, LPARAM lParam) {
    int32_t id = LOWORD(wParam), notification = HIWORD(wParam);
    HWND from = reinterpret_cast<HWND>(lParam);
    // IsDialogMessageW turns Escape into IDCANCEL. The close goes through WM_SYSCOMMAND, so it
    // ends in the same EV_CLOSE event as the close button.
    if (id == IDCANCEL && !from) {
        if (gui.runner && gui.runner->options.guiEscapeCloses) PostMessageW(w.hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    }
    if (id == IDOK && !from) {
        HWND focus = GetFocus();
        ControlRecord* c = gui.control_by_window(focus);
        // Enter completes the edit in the focused field. The posted command comes back here
        // without a sender and with notification 0, which raises_event accepts for edit fields.
        if (c && w.pendingEdit > 0 && gui.control(w.pendingEdit) == c) {
            // Cleared first, or the field losing the focus later would raise a second event for
            // the same edit.
            w.pendingEdit = 0;
            PostMessageW(w.hwnd, WM_COMMAND, WPARAM(GetDlgCtrlID(focus)), 0);
        }
        return 0;
    }
    int32_t controlId = 0;
    // A menu choice has notification 0 and an accelerator 1; both become 0, which raises_event
    // takes as a click.
    if (!from && (notification == 0 || notification == 1)) {
        controlId = id;
        notification = 0;
    } else if (ControlRecord* c = gui.control_by_window(from)) {
        // With a sender the identifier comes from its record, not from the low word of wParam.
        controlId = gui.control_id(*c);
    } else {
        return DefWindowProcW(w.hwnd, WM_COMMAND, wParam, lParam);
    }
    // A command for no known control still ends a pending edit; for a known one the radio mark is
    // brought up to date before the event is queued.
    if (!gui.control(controlId)) gui.flush_pending_edit(w);
    else mark_radio_item(*gui.control(controlId), controlId);
    if (gui.queue_control_event(controlId, notification)) return 0;
    return DefWindowProcW(w.hwnd, WM_COMMAND, wParam, lParam);
}

// Notifications are matched to a control by the sending window. The cases here change selection,
// sorting or dragging; what is left goes to other_notification and then to the default procedure.
LRESULT on_notify(GuiState& gui, WindowRecord& w, WPARAM wParam, LPARAM lParam) {
    const NMHDR& header = *reinterpret_cast<const NMHDR*>(lParam);
    ControlRecord* c = gui.control_by_window(header.hwndFrom);
    if (!c) return DefWindowProcW(w.hwnd, WM_NOTIFY, wParam, lParam);
    int32_t id = gui.control_id(*c);
    switch (header.code) {
    case TCN_SELCHANGE: {
        // TCN_SELCHANGE arrives after the change, so this is already the new page.
        int32_t page = int32_t(SendMessageW(c->hwnd, TCM_GETCURSEL, 0, 0));
        show_tab_page(gui, w, page);
        gui.queue_control_event(id, page);
        return 0;
    }
    case DTN_DATETIMECHANGE:
        // The calendar is still open: the change is noted, and DTN_CLOSEUP queues the event.
        if (w.pickerDropped) {
            w.pickerChanged = true;
            return 0;
        }
        [[fallthrough]];
    case MCN_SELCHANGE:
        gui.queue_control_event(id, 0);
        return 0;
    case LVN_COLUMNCLICK:
        // Stored before the sort, because sort_by_function copies it into the context that the
        // comparison passes to the script.
        c->sortColumn = reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem;
        gui.queue_control_event(id, 0);
        sort_by_function(gui, *c, id);
        return 0;
    case LVN_BEGINDRAG:
        begin_list_drag(gui, w, id, reinterpret_cast<const NMLISTVIEW*>(lParam)->ptAction);
        return 0;
    case NM_RELEASEDCAPTURE:
        if (!gui.dragSource) ReleaseCapture();  // a row drag keeps the capture until the button goes up
        return 0;
    case TVN_SELCHANGEDW: {
        const NMTREEVIEWW& change = *reinterpret_cast<const NMTREEVIEWW*>(lParam);
        // Mouse selections are left out because the NM_CLICK case selects the item again by
        // message, which comes through here with another action. Counting both would give two
        // events for one click.
        if (change.action != TVC_BYMOUSE && change.itemNew.lParam != change.itemOld.lParam)
            gui.queue_control_event(int32_t(change.itemNew.lParam), 0);
        return 0;
    }
    case NM_CLICK:
        if (c->kind == Kind::tree_view) {
            TVHITTESTINFO hit = {};
            GetCursorPos(&hit.pt);
            ScreenToClient(c->hwnd, &hit.pt);
            HTREEITEM item = HTREEITEM(SendMessageW(c->hwnd, TVM_HITTEST, 0, LPARAM(&hit)));
            // Just the icon, the label and the state icon count; a click on the expand button or
            // beside the text selects nothing here.
            if (item && (hit.flags & (TVHT_ONITEM | TVHT_ONITEMSTATEICON))) {
                // Dropping the selection first forces a change even if the item was already
                // selected. A click on the selected item 7 goes from 7 to none and then from none
                // to 7, and the second step queues its event.
                SendMessageW(c->hwnd, TVM_SELECTITEM, TVGN_CARET, 0);
                SendMessageW(c->hwnd, TVM_SELECTITEM, TVGN_CARET, LPARAM(item));
            }
        } else if (c->kind == Kind::list_view) {
            const NMITEMACTIVATE& click = *reinterpret_cast<const NMITEMACTIVATE*>(lParam);
            LVITEMW item = {};
            item.mask = LVIF_PARAM;
            item.iItem = click.iItem;
            // iItem is -1 when the click misses the rows. The row's lParam is its control
            // identifier, so the event belongs to the item and not to the view.
            if (click.iItem >= 0 && SendMessageW(c->hwnd, LVM_GETITEMW, 0, LPARAM(&item)))
                gui.queue_control_event(int32_t(item.lParam), 0);
        }
        return 0;
    default:
        if (LRESULT answer = 0; other_notification(gui, w, *c, id, lParam, answer)) return answer;
        return DefWindowProcW(w.hwnd, WM_NOTIFY, wParam, lParam);
    }
}

// The focused control of the window (and a text area's selection), given back on WM_SETFOCUS.
void remember_focus(GuiState& gui, WindowRecord& w) {
    ControlRecord* c = gui.control_by_window(GetFocus());
    // The focus may be in another window, whose control must not be recorded here.
    if (!c || c->window != w.index) return;
    w.focusControl = gui.control_id(*c);
    if (c->kind == Kind::text_area) {
        DWORD start = 0, end = 0;
        // The two pointers are used because the packed return value of EM_GETSEL has just 16 bits
        // for each position.
        SendMessageW(c->hwnd, EM_GETSEL, WPARAM(&start), LPARAM(&end));
        w.editSelStart = int32_t(start);
        w.editSelEnd = int32_t(end);
    }
}

void restore_focus(GuiState& gui, WindowRecord& w) {
    ControlRecord* c = gui.control(w.focusControl);
    // The control may have been deleted since, or its identifier may now belong to a control of
    // another window.
    if (!c || !c->hwnd || c->window != w.index) return;
    SetFocus(c->hwnd);
    // A negative start means that no selection was stored.
    if (c->kind == Kind::text_area && w.editSelStart >= 0) SendMessageW(c->hwnd, EM_SETSEL, w.editSelStart, w.editSelEnd);
}

// Tracks the window's position; windows placed inside it move with it.
void follow_move(GuiState& gui, WindowRecord& w) {
    RECT r = {};
    GetWindowRect(w.hwnd, &r);
    // The shift against the last known position. From (100, 100) to (130, 90) it is 30 and -10, so
    // a child at (150, 200) goes to (180, 190).
    int32_t dx = r.left - w.left, dy = r.top - w.top;
    // Stored before the early return, so the next move is measured from here even when there are
    // no children to shift.
    w.left = r.left;
    w.top = r.top;
    if (!(w.childFlags & kHasPlacedChildren) || (dx == 0 && dy == 0)) return;
    for (auto& child : gui.windows) {
        // Slots of deleted windows are empty. A moved child gets its own WM_MOVE, which carries
        // windows placed inside it along in turn.
        if (!child || child->parent != w.hwnd) continue;
        RECT c = {};
        GetWindowRect(child->hwnd, &c);
        SetWindowPos(child->hwnd, nullptr, c.left + dx, c.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

LRESULT on_system_command(GuiState& gui, WindowRecord& w, WPARAM wParam, LPARAM lParam) {
    // With bit 0 set, minimizing, maximizing and restoring are reported as events and not carried
    // out.
    bool keepOnly = gui.runner && (gui.runner->options.guiEventOptions & 1);
    // Windows uses the low four bits itself: a double click on the title sends 0xF032, which must
    // still match SC_MAXIMIZE, 0xF030.
    switch (wParam & 0xFFF0) {
    case SC_SIZE:
        // Remembered so that the end of the sizing can be reported, by WM_EXITSIZEMOVE or by
        // sample_mouse when the button goes up.
        w.resizing = true;
        break;
    case SC_CLOSE:
        gui.queue_window_event(w, EV_CLOSE);
        // Not passed on, so the window stays open until the script acts on the event.
        return 0;
    case SC_MINIMIZE:
        gui.queue_window_event(w, EV_MINIMIZE);
        // Done before the default handling minimizes the window, while the control still has the
        // focus.
        remember_focus(gui, w);
        if (keepOnly) return 0;
        break;
    case SC_MAXIMIZE:
        gui.queue_window_event(w, EV_MAXIMIZE);
        if (keepOnly) return 0;
        break;
    case SC_RESTORE:
        gui.queue_window_event(w, EV_RESTORE);
        if (keepOnly) return 0;
        break;
    default:
        break;
    }
    return DefWindowProcW(w.hwnd, WM_SYSCOMMAND, wParam, lParam);
}

}  // namespace

// Windows that are not shown raise no events. A pending edit is queued first, so the script sees
// the changed text's event before the one that followed it.
void GuiState::queue_window_event(WindowRecord& w, int32_t code) {
    if (!w.shown) return;
    flush_pending_edit(w);
    GuiEvent event;
    event.code = code;
    // The offset turns event codes into indexes: a code of -kWindowEventCount lands on 0, and a
    // lower one would fall before the start.
    event.function = w.eventFunctions[code + kWindowEventCount];
    event.window = w.hwnd;
    event.x = w.mouseX;
    event.y = w.mouseY;
    queue_event(std::move(event));
}

void GuiState::flush_pending_edit(WindowRecord& w) {
    int32_t id = w.pendingEdit;
    if (id <= 0) return;
    // Cleared before queueing, so the edit is reported once. If the field was deleted in the
    // meantime, its edit is dropped.
    w.pendingEdit = 0;
    if (ControlRecord* c = control(id)) queue_event(control_event(id, *c, w));
}

// True means that an event was queued; on_command hands the message to the default procedure
// otherwise. The checks run from cheap to specific: existing control, focus change, visibility,
// then the kind's own rule.
bool GuiState::queue_control_event(int32_t id, int32_t notification) {
    ControlRecord* c = control(id);
    if (!c) return false;
    WindowRecord& w = *windows[size_t(c->window)];
    if (focus_notification(c->kind, notification)) {
        // Focus changes are just recorded, for restore_focus, and raise no event.
        w.focusControl = id;
        return false;
    }
    // A control on a tab page that is not selected stays silent, as does one in a window that is
    // not shown.
    if (!w.shown || (c->tabPage != kNoPage && c->tabPage != w.selectedTabPage)) return false;
    // Must come before control_event, which copies the stored position. Mode 0 adds no mouse
    // events of its own.
    sample_mouse(w, 0);
    bool raised = raises_event(*this, w, id, *c, notification);
    if (c->tooltip) SendMessageW(c->tooltip, TTM_POP, 0, 0);
    if (!raised) return false;
    // Keeps events in the order of the user's actions: text typed in field 5 followed by a click
    // on button 8 gives 5, then 8.
    if (w.pendingEdit > 0 && w.pendingEdit != id) flush_pending_edit(w);
    queue_event(control_event(id, *c, w));
    return true;
}

// Compares the mouse with the last sample and queues an event for each difference. Mode 0 just
// refreshes the position; the positive modes, used by button messages and the timer, raise events
// too.
void GuiState::sample_mouse(WindowRecord& w, int32_t mode) {
    POINT p = {};
    GetCursorPos(&p);
    ScreenToClient(w.hwnd, &p);
    if (p.x != w.mouseX || p.y != w.mouseY) {
        // Stored before the event is queued, because queue_window_event reads the position from
        // the record.
        w.mouseX = p.x;
        w.mouseY = p.y;
        if (mode > 0) queue_window_event(w, EV_MOUSE_MOVED);
    }
    // GetAsyncKeyState reports the physical buttons, so a swapped mouse has to be translated here.
    int primaryKey = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    int secondaryKey = primaryKey == VK_LBUTTON ? VK_RBUTTON : VK_LBUTTON;
    bool primary = GetAsyncKeyState(primaryKey) & 0x8000;
    if (primary != w.primaryDown && mode > 0 && w.mouseEventsOn) {
        queue_window_event(w, primary ? EV_PRIMARY_DOWN : EV_PRIMARY_UP);
        // Releasing the button ends a sizing. The release event goes first, then maximized or
        // resized according to the window's present state.
        if (!primary && w.resizing) queue_window_event(w, IsZoomed(w.hwnd) ? EV_MAXIMIZE : EV_RESIZED);
        if (!primary) w.resizing = false;
    }
    bool secondary = GetAsyncKeyState(secondaryKey) & 0x8000;
    if (secondary != w.secondaryDown && mode > 0) queue_window_event(w, secondary ? EV_SECONDARY_DOWN : EV_SECONDARY_UP);
    // Mode 0 leaves the stored buttons alone; otherwise it would swallow a press that the next
    // timer tick should report.
    if (mode != 0) {
        w.primaryDown = primary;
        w.secondaryDown = secondary;
    }
}

void CALLBACK poll_timer(HWND, UINT, UINT_PTR, DWORD) {
    GuiState* gui = active_state();
    if (!gui) return;
    // Just the foreground window is sampled, and window_of finds no record when that window
    // belongs to another program.
    if (WindowRecord* w = gui->window_of(GetForegroundWindow())) gui->sample_mouse(*w, 2);
}

void show_tab_page(GuiState& gui, WindowRecord& w, int32_t page) {
    // queue_control_event compares against this field, so it decides which controls may raise
    // events as well as which are visible.
    w.selectedTabPage = page;
    for (auto& c : gui.controls) {
        if (!c || c->window != w.index || c->tabPage == kNoPage || !c->hwnd) continue;
        // A control the script has hidden stays hidden when its page comes up. SW_SHOWNA shows the
        // others without activating them.
        bool visible = c->tabPage == page && !(c->state & ST_HIDE);
        ShowWindow(c->hwnd, visible ? SW_SHOWNA : SW_HIDE);
    }
}

bool translate_accelerator(GuiState& gui, MSG& msg) {
    if (gui.acceleratorWindow < 0) return false;
    // The index may be stale after a window was deleted, so both the range and the slot are
    // tested; a useless index is reset to -1 and the next messages skip the lookup.
    WindowRecord* w = size_t(gui.acceleratorWindow) < gui.windows.size() ? gui.windows[size_t(gui.acceleratorWindow)].get() : nullptr;
    if (!w || !w->accelerators) {
        gui.acceleratorWindow = -1;
        return false;
    }
    return TranslateAcceleratorW(w->hwnd, w->accelerators, &msg);
}

// True means the message has been used up and must not be dispatched again. Accelerators come
// before dialog navigation, so a shortcut on Tab or Enter wins.
bool pre_translate(void* message) {
    GuiState* gui = active_state();
    MSG* msg = static_cast<MSG*>(message);
    if (!gui) return false;
    if (translate_accelerator(*gui, *msg)) return true;
    if (!msg->hwnd) return false;
    // Key messages go to the focused control, so the window record is found through the top-level
    // ancestor.
    HWND root = GetAncestor(msg->hwnd, GA_ROOT);
    WindowRecord* w = gui->window_of(root);
    return w && IsDialogMessageW(w->hwnd, msg);
}

// The script's callback comes first, then the built-in handling. Cases that break go on to
// DefWindowProcW at the end; those that return have given the final answer.
LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    GuiState* gui = active_state();
    WindowRecord* w = gui ? gui->window_of(hwnd) : nullptr;
    // Messages that arrive while no record exists, such as those sent during creation, get the
    // default handling.
    if (!w) return DefWindowProcW(hwnd, message, wParam, lParam);
    if (LRESULT answer = 0; answer_by_callback(*gui, hwnd, message, wParam, lParam, answer)) return answer;
    // Script code may just have run and changed the windows, so the record is looked up anew
    // instead of reusing the old pointer.
    if (!(w = gui->window_of(hwnd))) return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_DESTROY:
        // `w` must not be used after this; the default procedure below needs just the handle.
        gui->destroy_window_record(*w);
        break;
    case WM_MOVE:
        follow_move(*gui, *w);
        break;
    case WM_SIZE:
        // Minimizing reports a client area of 0 by 0, which would squeeze the controls.
        if (wParam != SIZE_MINIMIZED) resize_controls(*gui, *w, LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_COMMAND:
        return on_command(*gui, *w, wParam, lParam);
    case WM_SETCURSOR:
        if (set_cursor(*gui, *w, reinterpret_cast<HWND>(wParam), LOWORD(lParam))) return TRUE;
        break;
    case WM_HELP:
        if (run_help_command(*w)) return TRUE;
        break;
    case WM_CONTEXTMENU:
        if (show_context_menu(*gui, *w, reinterpret_cast<HWND>(wParam), lParam)) return 0;
        break;
    case WM_NOTIFY:
        return on_notify(*gui, *w, wParam, lParam);
    case WM_SYSCOMMAND:
        return on_system_command(*gui, *w, wParam, lParam);
    case WM_HSCROLL:
    case WM_VSCROLL: {
        ControlRecord* c = gui->control_by_window(reinterpret_cast<HWND>(lParam));
        int32_t code = LOWORD(wParam);
        // A slider counts when its tracking ends, not at every step of a drag; spin buttons report
        // a new position with SB_THUMBPOSITION.
        if (c && ((c->kind == Kind::slider && code == TB_ENDTRACK) || (c->kind == Kind::spin_buttons && code == SB_THUMBPOSITION)) &&
            gui->queue_control_event(gui->control_id(*c), 0))
            return 0;
        break;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        return colour_control(*gui, *w, message, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
        return LRESULT(window_brush(*w));
    case WM_ERASEBKGND:
        if (w->backBrush) {
            RECT r = {};
            GetClientRect(hwnd, &r);
            FillRect(reinterpret_cast<HDC>(wParam), &r, w->backBrush);
            // Non-zero tells Windows that the background is done, so the class brush does not
            // paint over it.
            return 1;
        }
        break;
    case WM_SETFOCUS:
        restore_focus(*gui, *w);
        break;
    case WM_DRAWITEM:
        if (draw_button(*gui, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) return TRUE;
        break;
    case WM_ENTERMENULOOP:
    case WM_EXITMENULOOP:
        // Off while a menu is open, so that clicks inside the menu do not become primary-button
        // events of the window.
        w->mouseEventsOn = message == WM_EXITMENULOOP;
        break;
    case WM_ACTIVATE:
        // translate_accelerator uses the table of the active window; -1 switches it off on
        // deactivation or when the window has no table.
        gui->acceleratorWindow = LOWORD(wParam) != WA_INACTIVE && w->accelerators ? w->index : -1;
        break;
    case WM_DROPFILES:
        drop_files(*gui, *w, reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_NCHITTEST:
        // The whole window counts as title bar, so it can be dragged at any point.
        if (GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) return HTCAPTION;
        break;
    case WM_MOUSEMOVE:
        move_list_drag(*gui);
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        // Sampling at the message itself catches a click that is shorter than the timer's
        // interval.
        gui->sample_mouse(*w, 1);
        break;
    case WM_LBUTTONUP:
        gui->sample_mouse(*w, 1);
        // After the sample, so the button-up event is queued before the drag is finished.
        end_list_drag(*gui);
        break;
    case WM_EXITSIZEMOVE:
        if (w->resizing) gui->queue_window_event(*w, EV_RESIZED);
        // Cleared so that sample_mouse does not report the same sizing again.
        w->resizing = false;
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace wisp::gui
