// The hotkeys group: the hotkey table, its registrations with the main window, and the run loop's hotkey step.
#include <deque>
#include <memory>
#include <vector>

#include "builtins/api.h"
#include "builtins/win32/hotkeys/hotkey_text.h"
#include "engine/calls.h"
#include "engine/run_host.h"
#include "engine/script_runner.h"
#include "platform/platform.h"

#include <windows.h>

namespace wisp {

namespace {

// Binds global hotkeys to script functions and runs those functions from the run loop. A binding
// call parses the key text, registers the combination with the main window and stores a record in
// the runner's table. A press arrives as a window message, which only queues the slot's identifier
// and wakes the runner; the event step later takes one identifier from the queue and calls the
// function. The slot index doubles as the registered identifier, so records must keep their place
// for as long as they are bound.
struct HotkeyBinding {
    int32_t id = 0;          // slot index, the RegisterHotKey identifier
    uint32_t keyId = 0;      // virtual key << 16 | modifier flags
    WString functionName;    // upper case
    WString keyText;         // as the script gave it
};

struct HotkeyTable;
// The message handler is a plain function with no context argument, so it finds its table through
// this pointer. It is set when a runner's table is first used and cleared by that table's
// teardown.
HotkeyTable* liveTable = nullptr;  // the table the main window's hotkey messages go to

struct HotkeyTable : RunnerSlot {
    ScriptRunner* runner = nullptr;
    std::vector<std::unique_ptr<HotkeyBinding>> slots;  // an empty slot is reused by the next binding
    std::deque<int32_t> queue;                           // identifiers of pressed hotkeys, oldest first
    bool running = false;  // a handler runs: the next waits for it, so handlers run in order

    HWND main_window() const { return HWND(runner->host->mainWindow); }

    // Handles at most one queued press per call and returns true only when a handler ran. While a
    // handler runs, a nested call returns at once and leaves the queue as it is.
    bool event_step(ScriptRunner& r) override {
        if (queue.empty() || running) return false;
        int32_t id = queue.front();
        queue.pop_front();
        // The slot may have been emptied between the press and this step; such a press is dropped.
        // The sign test comes first because Windows uses negative identifiers for its own
        // predefined hotkeys.
        if (id < 0 || size_t(id) >= slots.size() || !slots[size_t(id)]) return false;
        HotkeyBinding& binding = *slots[size_t(id)];
        const UserFunction* function = r.find_function(binding.functionName);
        if (!function) return false;
        r.lastHotkeyText = binding.keyText;
        running = true;
        // Clears the flag on each way out of the scope, an exception included; if it stayed set,
        // no later hotkey would run.
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{running};
        run_function_body(r, *function, true, nullptr);
        return true;
    }

    void teardown(ScriptRunner&) override {
        // Unregistering needs the identifiers and the main window, so it comes before the slots
        // are cleared and while the runner's host still exists.
        for (auto& binding : slots)
            if (binding) UnregisterHotKey(main_window(), binding->id);
        slots.clear();
        queue.clear();
        // Another runner's table may have become the live one since, and its pointer must survive
        // this teardown.
        if (liveTable == this) liveTable = nullptr;
    }
};

bool on_main_window_message(uint32_t message, uintptr_t wParam, intptr_t, intptr_t&) {
    // Presses that arrive while the runner is paused are not queued, so they do not run later when
    // the pause ends.
    if (message == WM_HOTKEY && liveTable && !liveTable->runner->paused) {
        liveTable->queue.push_back(int32_t(wParam));
        liveTable->runner->wake_events();
    }
    return false;  // default processing goes on
}

HotkeyTable& hotkey_table(ScriptRunner& runner) {
    HotkeyTable& table = runner.slot<HotkeyTable>();
    // A null runner marks a table that has not been set up. The setup therefore happens once per
    // table, on the first call whose key text parses, and the message handler is not added again
    // by later bindings.
    if (!table.runner) {
        table.runner = &runner;
        liveTable = &table;
        runner.host->messageHandlers.push_back(on_main_window_message);
        runner.serve_events(table, ScriptRunner::EventPhase::BeforePause);
    }
    return table;
}

// With two arguments it binds or rebinds, with one it unbinds. The result is 1 on success and 0
// otherwise; only an unknown function name also sets the call error.
int32_t hotkey_bind(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    result.set_int32(0);
    bool binding = args.size() > 1;
    WString function;
    if (binding) {
        function = platform::upper_cased(args[1].text());
        if (!runner.find_function(function)) {
            set_call_error(runner, 1);
            return kBuiltinDone;
        }
    }
    HotkeyCombination combination;
    if (!parse_hotkey_text(args[0].text(), combination)) return kBuiltinDone;
    // With Control held, the Pause key reports VK_CANCEL (Ctrl+Break), so a registration for
    // VK_PAUSE would not match the press.
    if ((combination.modifiers & MOD_CONTROL) && combination.virtualKey == VK_PAUSE) combination.virtualKey = VK_CANCEL;
    // Key and flags share one number for comparing: Ctrl+A is 0x41 << 16 | 2 = 0x410002. Different
    // spellings of the same combination thus find the same slot.
    uint32_t keyId = uint32_t(combination.virtualKey) << 16 | combination.modifiers;

    HotkeyTable& table = hotkey_table(runner);
    for (auto& slot : table.slots) {
        if (!slot || slot->keyId != keyId) continue;
        // The combination is already registered under this slot's identifier, so a rebind only
        // swaps the function and leaves the registration alone.
        if (binding) slot->functionName = function;
        else {
            UnregisterHotKey(table.main_window(), slot->id);
            slot.reset();
        }
        result.set_int32(1);
        return kBuiltinDone;
    }
    if (!binding) return kBuiltinDone;
    // Takes the first empty slot, or appends one. With slots 0 and 2 in use the new identifier is
    // 1.
    size_t id = 0;
    while (id < table.slots.size() && table.slots[id]) ++id;
    if (id == table.slots.size()) table.slots.emplace_back();
    auto record = std::make_unique<HotkeyBinding>();
    record->id = int32_t(id);
    record->keyId = keyId;
    record->functionName = function;
    record->keyText = args[0].text();
    // The record enters the table only after Windows accepts the registration. If it refuses, for
    // example because another program owns the combination, the slot stays empty for the next
    // binding and the result stays 0.
    if (!RegisterHotKey(table.main_window(), int(id), combination.modifiers, combination.virtualKey)) return kBuiltinDone;
    table.slots[id] = std::move(record);
    result.set_int32(1);
    return kBuiltinDone;
}

}  // namespace

void install_hotkeys_builtins() {
    static const BuiltinBinding bindings[] = {
        {BuiltinRole::hotkey_bind, hotkey_bind},
    };
    install_builtins(BuiltinGroup::hotkeys, bindings);
}

}  // namespace wisp
