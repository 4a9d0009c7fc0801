// The tray state shared by the icon, menu and built-in files of the tray family.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <deque>

#include "base/wstring.h"
#include "engine/script_runner.h"

namespace wisp::tray {

constexpr UINT kNotifyMessage = WM_USER + 1;
constexpr UINT_PTR kTimerId = 1;
constexpr UINT kTimerMs = 750;
constexpr int32_t kExitItem = 3, kPauseItem = 4, kSeparatorA = 5, kSeparatorB = 6;
constexpr int32_t kFirstUserItem = 7, kLastUserItem = 518;
constexpr int32_t kFirstEventCode = -14, kLastEventCode = -3;

enum EventCode : int32_t {
    EV_SHOWN = -3, EV_HIDDEN = -4, EV_FLASH_START = -5, EV_FLASH_STOP = -6,
    EV_PRIMARY_DOWN = -7, EV_PRIMARY_UP = -8, EV_SECONDARY_DOWN = -9, EV_SECONDARY_UP = -10,
    EV_MOUSE_MOVE = -11, EV_PRIMARY_DOUBLE = -13, EV_SECONDARY_DOUBLE = -14,
};

enum ItemKind : uint8_t { ITEM_PLAIN = 0, ITEM_SUBMENU = 1, ITEM_FREE = 255 };

struct TrayItem {
    HMENU menu = nullptr;     // the popup that holds the item
    HMENU submenu = nullptr;  // for ITEM_SUBMENU
    ItemKind kind = ITEM_FREE;
    bool radio = false;
    WString function;  // upper case; empty: none
};

// Queued events, oldest first; each carries the function to call in callback mode.
struct QueuedEvent {
    int32_t code = 0;  // event code (< 0) or item identifier
    WString function;
};
struct EventQueue {
    std::deque<QueuedEvent> events;
    int32_t emptyPolls = 0;  // consecutive empty polls, for the polling idle
    void push(int32_t code, const WString& function) { events.push_back({code, function}); }
    // The oldest event, or false after idling as polling does (yield, later 10 ms).
    bool poll(QueuedEvent& out);
};

// Owned icon (DestroyIcon) or a shared system icon.
struct IconRef {
    HICON icon = nullptr;
    bool owned = false;
    void reset(HICON next = nullptr, bool nextOwned = false) {
        if (owned && icon) DestroyIcon(icon);
        icon = next;
        owned = nextOwned;
    }
};

struct TrayState : RunnerSlot {
    ScriptRunner* runner = nullptr;
    HWND window = nullptr;
    HMENU menu = nullptr;
    bool shown = false;
    bool standardShown = false;
    bool flashing = false;
    bool alternateShown = false;
    bool flashAlternate = false;
    bool menuEnabled = true;
    bool inEvent = false;  // a tray event function runs
    int32_t menuMask = 9;
    WString iconFile, pauseIconFile, tooltip;
    int32_t iconNumber = -1, pauseIconNumber = -1;
    WString currentExitText, currentPauseText;
    IconRef icon, pauseIcon;
    HICON defaultIcon = nullptr, defaultPauseIcon = nullptr;
    HICON flashIcon = nullptr;  // blank, owned
    std::array<WString, 14> eventFunctions;  // slot = code + 14
    std::array<TrayItem, kLastUserItem + 1> items;
    int32_t highestItem = 0;
    EventQueue queue;
    UINT taskbarCreated = 0;

    RunOptions& options() { return runner->options; }
    bool event_step(ScriptRunner& r) override;
    void teardown(ScriptRunner& r) override;
    // Queues an event (a code, or an item identifier) with the function it calls.
    void queue_event(int32_t code, const WString& function) {
        queue.push(code, function);
        runner->wake_events();
    }
    void queue_code(int32_t code) { queue_event(code, eventFunctions[size_t(code + 14)]); }
    bool valid_user_item(int32_t id) const {
        return id >= kFirstUserItem && id <= highestItem && items[size_t(id)].kind != ITEM_FREE;
    }
};

// The tray state of the runner (made and started on first use).
TrayState& state(ScriptRunner& runner);

// tray_icon.cpp
void make_icons(TrayState& tray);
void release_icons(TrayState& tray);
void show(TrayState& tray);
void hide(TrayState& tray);
void refresh_tooltip(TrayState& tray);
void on_timer(TrayState& tray);
void set_icon(TrayState& tray, const WString& file, int32_t number);
void set_pause_icon(TrayState& tray, const WString& file, int32_t number);
void show_balloon(TrayState& tray, const WString& title, const WString& text, int32_t seconds, int32_t flags);

// tray_menu.cpp
int32_t create_item(TrayState& tray, const WString& text, int32_t parent, int32_t position, bool radio, bool submenu);
bool delete_item(TrayState& tray, int32_t id);
HMENU item_menu(TrayState& tray, int32_t id);  // the menu holding a user or standard item, or null
int32_t item_state(TrayState& tray, int32_t id);
bool set_item_state(TrayState& tray, int32_t id, int32_t bits);
bool item_text(TrayState& tray, int32_t id, WString& text);
bool set_item_text(TrayState& tray, int32_t id, const WString& text);
void on_mouse(TrayState& tray, UINT mouseMessage);
bool on_command(TrayState& tray, int32_t id, bool fromMenu);

}  // namespace wisp::tray
