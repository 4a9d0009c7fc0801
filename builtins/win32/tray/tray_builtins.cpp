// The tray group: the tray state on the runner, its main-window messages and run-loop step, and the built-ins.
#include "builtins/api.h"
#include "builtins/win32/tray/tray.h"
#include "builtins/win32/tray/tray_state.h"
#include "engine/calls.h"
#include "engine/run_host.h"
#include "engine/variables.h"
#include "platform/platform.h"

namespace wisp {

namespace tray {

namespace {
// Ties the tray to the script runner. The first call of state() builds the menu, icons, timer and
// message handler, and later calls return the same state. Window messages enter through the
// handler, which finds that state in liveTray, and mouse or menu activity ends up in the state's
// event queue. From there an event leaves in one of two ways, chosen by the trayOnEvent option:
// event_step runs a script function for it, or tray_event_next hands its code to a polling script.
// Teardown clears liveTray first, so late messages are ignored.
TrayState* liveTray = nullptr;  // the state the main window's tray messages go to
const char16_t kTrayItemVariable[] = u"@TRAYITEM";

// Returns true when the message was dealt with here and false to let other processing go on. The
// signature has no room for a state, which is why liveTray exists.
bool on_main_window_message(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t& result) {
    TrayState* tray = liveTray;
    if (!tray || !tray->window) return false;
    result = 0;
    if (message == kNotifyMessage) {
        // The icon's callback message carries the mouse message in lParam. wParam would hold the
        // icon's number, which is not needed with a single icon.
        on_mouse(*tray, UINT(lParam));
        return true;
    }
    // The high word is 0 for a menu choice and 1 for an accelerator; larger values are control
    // notifications and pass through. on_command also returns false for ids outside the tray's
    // own, so other commands stay available.
    if (message == WM_COMMAND) return HIWORD(wParam) <= 1 && on_command(*tray, LOWORD(wParam), HIWORD(wParam) == 0);
    if (message == WM_TIMER && wParam == kTimerId) {
        on_timer(*tray);
        return true;
    }
    // taskbarCreated is 0 if its registration failed, and open_menu posts WM_NULL, which is also
    // 0, to this window. The second test keeps those two from matching.
    if (message == tray->taskbarCreated && tray->taskbarCreated) {
        if (tray->shown) {
            // A new taskbar has lost the icon. hide() resets `shown`, without which show() would
            // try to modify an icon that no longer exists instead of adding it.
            hide(*tray);
            show(*tray);
        }
        return true;
    }
    // The window goes, or the session ends (the process may not get further): the icon goes first.
    if (message == WM_DESTROY || (message == WM_ENDSESSION && wParam)) hide(*tray);  // default processing goes on
    return false;
}
}  // namespace

// Takes the oldest event, or backs off when there is none. The first 100 empty polls in a row just
// yield with a sleep of 0; from the 101st on each waits 10 ms, so a script polling in a tight loop
// does not keep the processor busy. A delivered event restarts the count.
bool EventQueue::poll(QueuedEvent& out) {
    if (events.empty()) {
        platform::sleep_ms(++emptyPolls > 100 ? 10 : 0);
        return false;
    }
    emptyPolls = 0;
    out = std::move(events.front());
    events.pop_front();
    return true;
}

// Runs at most one queued event per call and returns true only if a script function was run.
bool TrayState::event_step(ScriptRunner& r) {
    // The hidden-icon option is a plain flag: follow it here.
    if (options().trayIconHide == shown) {
        // Equality means disagreement here: hide wanted while shown, or show wanted while hidden.
        // show() and hide() write the option back, so the next step finds the two in accord.
        if (shown) hide(*this);
        else show(*this);
    }
    runner->host->trayIconFlashing = flashing;
    // With trayOnEvent off the events stay queued for tray_event_next. inEvent stops a second
    // event function from starting while one is still running and the run loop is entered again
    // from inside it.
    if (!options().trayOnEvent || inEvent || queue.events.empty()) return false;
    QueuedEvent event = std::move(queue.events.front());
    queue.events.pop_front();
    // The event has already left the queue, so one without a function, or whose function cannot be
    // found, is dropped.
    const UserFunction* function = event.function.empty() ? nullptr : r.find_function(event.function);
    if (!function) return false;
    r.variables->set(LOOKUP_GLOBAL, 0, Variant::from_int32(event.code), WString(kTrayItemVariable));
    inEvent = true;
    // Clears inEvent on leaving the scope, an exception included; a flag left set would block
    // later event functions.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{inEvent};
    run_function_body(r, *function, true, nullptr);
    return true;
}

// `window` doubles as the mark that there is something to take down, so a second call returns
// early. It is cleared last because hide() and KillTimer still need it.
void TrayState::teardown(ScriptRunner&) {
    if (liveTray == this) liveTray = nullptr;
    if (!window) return;
    hide(*this);
    KillTimer(window, kTimerId);
    // Empties the item slots before the menus go, so no slot keeps the handle of a destroyed
    // popup.
    for (int32_t id = highestItem; id >= kFirstUserItem; --id) items[size_t(id)] = TrayItem();
    if (menu) DestroyMenu(menu);  // with its submenus
    menu = nullptr;
    release_icons(*this);
    queue.events.clear();
    window = nullptr;
}

// Returns the runner's tray state, setting it up on the first call. A non-null `runner` field
// marks the set-up as done, which keeps the timer and the handler from being registered twice.
TrayState& state(ScriptRunner& runner) {
    TrayState& tray = runner.slot<TrayState>();
    if (tray.runner) return tray;
    tray.runner = &runner;
    tray.window = HWND(runner.host->mainWindow);
    tray.menu = CreatePopupMenu();
    tray.currentExitText = u"Exit";
    tray.currentPauseText = u"Pause";
    make_icons(tray);
    if (tray.window) {
        // Without a callback the ticks arrive as WM_TIMER messages, which on_main_window_message
        // passes to on_timer.
        SetTimer(tray.window, kTimerId, kTimerMs, nullptr);
        tray.taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    }
    // Agrees with the icon not being shown, so event_step leaves it alone. A script that later
    // clears the option gets the icon at the next step.
    runner.options.trayIconHide = true;  // until the icon is added
    liveTray = &tray;
    runner.host->messageHandlers.push_back(on_main_window_message);
    runner.serve_events(tray, ScriptRunner::EventPhase::AfterTimers);
    return tray;
}

}  // namespace tray

void tray_start(ScriptRunner& runner, bool showIcon) {
    // Runs even when no icon is wanted, because the option may bring the icon up later and that
    // needs the timer and the handler.
    tray::TrayState& tray = tray::state(runner);
    if (showIcon) tray::show(tray);
}

namespace {
using tray::TrayState;

int32_t int_argument(Args args, size_t i, int32_t fallback) {
    return argument_given(args, i) ? args[i].to_int32() : fallback;
}

// Shared by plain items and submenus. A missing parent or position becomes -1, meaning the top
// menu and its end; the radio argument counts only for plain items and only when it is exactly 1.
// Failure gives 0 and error value 1.
int32_t create_entry(ScriptRunner& runner, Args args, Variant& result, bool submenu) {
    TrayState& tray = tray::state(runner);
    bool radio = !submenu && int_argument(args, 3, 0) == 1;
    int32_t id = tray::create_item(tray, args[0].text(), int_argument(args, 1, -1), int_argument(args, 2, -1), radio,
                                   submenu);
    result.set_int32(id);
    if (!id) set_call_error(runner, 1);
    return kBuiltinDone;
}

int32_t tray_create_item(ScriptRunner& runner, Args args, Variant& result) {
    return create_entry(runner, args, result, false);
}

int32_t tray_create_menu(ScriptRunner& runner, Args args, Variant& result) {
    return create_entry(runner, args, result, true);
}

int32_t tray_delete_item(ScriptRunner& runner, Args args, Variant& result) {
    result.set_int32(tray::delete_item(tray::state(runner), args[0].to_int32()) ? 1 : 0);
    return kBuiltinDone;
}

// Id 0 gives the tray menu itself and a submenu's id gives its popup; anything else gives a null
// handle. The validity test must come before the array is indexed.
int32_t tray_item_handle(ScriptRunner& runner, Args args, Variant& result) {
    TrayState& tray = tray::state(runner);
    int32_t id = args[0].to_int32();
    HMENU menu = id == 0 ? tray.menu
                 : tray.valid_user_item(id) && tray.items[size_t(id)].kind == tray::ITEM_SUBMENU
                     ? tray.items[size_t(id)].submenu
                     : nullptr;
    // Windows keeps menu handles within 32 significant bits, also in 64-bit processes, so the
    // narrowing loses nothing.
    result.set_handle(uint32_t(uintptr_t(menu)));
    return kBuiltinDone;
}

int32_t tray_item_state_read(ScriptRunner& runner, Args args, Variant& result) {
    result.set_int32(tray::item_state(tray::state(runner), args[0].to_int32()));
    return kBuiltinDone;
}

int32_t tray_item_text_read(ScriptRunner& runner, Args args, Variant& result) {
    WString text;
    if (!tray::item_text(tray::state(runner), args[0].to_int32(), text)) set_call_error(runner, 1);
    result.set_text(std::move(text));
    return kBuiltinDone;
}

// Stores the script function named by `value` (upper case; empty clears) in `target`, which
// is null for an item or code that takes none: 1, or 0 (error value 1 when no such function).
int32_t store_function(ScriptRunner& runner, const Variant& value, WString* target, Variant& result) {
    WString name = platform::upper_cased(value.text());
    // Set first so that both early returns answer 0. A null target gives 0 without an error value,
    // while an unknown function name also sets error value 1.
    result.set_int32(0);
    if (!target) return kBuiltinDone;
    if (!name.empty() && !runner.find_function(name)) {
        set_call_error(runner, 1);
        return kBuiltinDone;
    }
    *target = name;
    result.set_int32(1);
    return kBuiltinDone;
}

int32_t tray_set_item_function(ScriptRunner& runner, Args args, Variant& result) {
    TrayState& tray = tray::state(runner);
    int32_t id = args[0].to_int32();
    return store_function(runner, args[1], tray.valid_user_item(id) ? &tray.items[size_t(id)].function : nullptr, result);
}

int32_t tray_set_item_state(ScriptRunner& runner, Args args, Variant& result) {
    result.set_int32(tray::set_item_state(tray::state(runner), args[0].to_int32(), args[1].to_int32()) ? 1 : 0);
    return kBuiltinDone;
}

int32_t tray_set_item_text(ScriptRunner& runner, Args args, Variant& result) {
    result.set_int32(tray::set_item_text(tray::state(runner), args[0].to_int32(), args[1].text()) ? 1 : 0);
    return kBuiltinDone;
}

int32_t tray_set_event_function(ScriptRunner& runner, Args args, Variant& result) {
    TrayState& tray = tray::state(runner);
    int32_t code = args[0].to_int32();
    bool known = code >= tray::kFirstEventCode && code <= tray::kLastEventCode;
    // Adding 14 turns the negative event codes into array indexes: code -14 lands at 0 and code -7
    // at 7. The range test above has to hold before the address is formed.
    return store_function(runner, args[1], known ? &tray.eventFunctions[size_t(code + 14)] : nullptr, result);
}

// Accepts 0 to 127, the sum of the seven mouse action bits; other values fall back to 9. That is 1
// + 8, opening the menu on a press of the primary or the secondary button, while 0 opens it on
// none.
int32_t tray_set_menu_mask(ScriptRunner& runner, Args args, Variant&) {
    int32_t mask = int_argument(args, 0, 9);
    tray::state(runner).menuMask = mask >= 0 && mask <= 127 ? mask : 9;
    return kBuiltinDone;
}

// A missing argument becomes empty text, which for the icon built-ins selects the default picture.
WString text_argument(Args args, size_t i) { return argument_given(args, i) ? args[i].text() : WString(); }

int32_t tray_set_icon(ScriptRunner& runner, Args args, Variant&) {
    tray::set_icon(tray::state(runner), text_argument(args, 0), int_argument(args, 1, 0));
    return kBuiltinDone;
}

int32_t tray_set_pause_icon(ScriptRunner& runner, Args args, Variant&) {
    tray::set_pause_icon(tray::state(runner), text_argument(args, 0), int_argument(args, 1, 0));
    return kBuiltinDone;
}

// Flags come in pairs where the first wins: 1 over 2 for showing and hiding, 4 over 8 for starting
// and stopping the flashing. 0x10 is tested on its own. So 5 shows the icon and starts flashing,
// and 3 just shows it. The default is 1.
int32_t tray_icon_control(ScriptRunner& runner, Args args, Variant&) {
    TrayState& tray = tray::state(runner);
    int32_t flags = int_argument(args, 0, 1);
    if (flags & 1) {
        tray::show(tray);
        tray.queue_code(tray::EV_SHOWN);
    } else if (flags & 2) {
        tray::hide(tray);
        tray.queue_code(tray::EV_HIDDEN);
    }
    if (flags & 4) {
        tray.flashing = true;
        tray.queue_code(tray::EV_FLASH_START);
    } else if (flags & 8) {
        tray.flashing = false;
        // Flashing may stop during its blank phase; showing again puts the normal picture back at
        // once instead of at the next tick.
        if (tray.shown) tray::show(tray);
        tray.queue_code(tray::EV_FLASH_STOP);
    }
    if (flags & 0x10) {
        tray.flashing = false;
        tray.tooltip.clear();
        tray::refresh_tooltip(tray);
    }
    // Tells the host now, without waiting for event_step to copy the flag.
    runner.host->trayIconFlashing = tray.flashing;
    return kBuiltinDone;
}

int32_t tray_set_tooltip(ScriptRunner& runner, Args args, Variant& result) {
    TrayState& tray = tray::state(runner);
    WString text = text_argument(args, 0);
    tray.tooltip = text.substr(0, std::min<int32_t>(text.length(), 128));
    tray::refresh_tooltip(tray);
    // The text is kept even when it cannot be seen now, with the icon hidden or the tip showing
    // the script line. The script then gets 0 and error value 1, and the stored text appears once
    // conditions allow.
    if (!tray.shown || runner.options.trayTipShowsLine) {
        result.set_int32(0);
        set_call_error(runner, 1);
    }
    return kBuiltinDone;
}

int32_t tray_show_balloon(ScriptRunner& runner, Args args, Variant&) {
    tray::show_balloon(tray::state(runner), args[0].text(), args[1].text(), args[2].to_int32(), int_argument(args, 3, 0));
    return kBuiltinDone;
}

int32_t tray_event_next(ScriptRunner& runner, Args, Variant& result) {
    TrayState& tray = tray::state(runner);
    result.set_int32(0);
    // In this mode the events belong to event_step, so polling is refused with error value 1. An
    // empty queue also gives 0, but without an error.
    if (runner.options.trayOnEvent) {
        set_call_error(runner, 1);
        return kBuiltinDone;
    }
    tray::QueuedEvent event;
    if (tray.queue.poll(event)) result.set_int32(event.code);
    return kBuiltinDone;
}

// Affects only whether a mouse action opens the menu; the mouse events are still queued.
int32_t tray_menu_enable(ScriptRunner& runner, Args args, Variant&) {
    tray::state(runner).menuEnabled = args[0].to_bool();
    return kBuiltinDone;
}

}  // namespace

void install_tray_builtins() {
    // A new built-in needs a row here besides its function.
    static const BuiltinBinding bindings[] = {
        {BuiltinRole::tray_create_item, tray_create_item},
        {BuiltinRole::tray_create_menu, tray_create_menu},
        {BuiltinRole::tray_delete_item, tray_delete_item},
        {BuiltinRole::tray_item_handle, tray_item_handle},
        {BuiltinRole::tray_item_state_read, tray_item_state_read},
        {BuiltinRole::tray_item_text_read, tray_item_text_read},
        {BuiltinRole::tray_set_item_function, tray_set_item_function},
        {BuiltinRole::tray_set_item_state, tray_set_item_state},
        {BuiltinRole::tray_set_item_text, tray_set_item_text},
        {BuiltinRole::tray_set_event_function, tray_set_event_function},
        {BuiltinRole::tray_set_menu_mask, tray_set_menu_mask},
        {BuiltinRole::tray_set_icon, tray_set_icon},
        {BuiltinRole::tray_set_pause_icon, tray_set_pause_icon},
        {BuiltinRole::tray_icon_control, tray_icon_control},
        {BuiltinRole::tray_set_tooltip, tray_set_tooltip},
        {BuiltinRole::tray_show_balloon, tray_show_balloon},
        {BuiltinRole::tray_event_next, tray_event_next},
        {BuiltinRole::tray_menu_enable, tray_menu_enable},
    };
    install_builtins(BuiltinGroup::tray, bindings);
}

}  // namespace wisp
