// Script windows driven from outside: callback delivery of 1,000 clicks of each of two buttons
// and 1,000 triggers in order, the close command, and 1,000 window create/delete cycles that
// leave no window, memory or handle behind.
#ifdef _WIN32
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtins/api.h"
#include "tests/unit/builtin_call.h"
#include "tests/unit/script_run.h"
#include "tests/unit/win32_counts.h"

namespace wisp {
namespace {

// Runs `script` on a fresh runner in callback mode; what it printed.
std::string run_in_callback_mode(const std::string& script) {
    // The option is set before the script starts, so the script creates its window and controls
    // with callback mode already on.
    ScriptRunner runner;
    runner.options.guiOnEvent = true;
    return testing_support::run_on(runner, script).output;
}

// $count tells each function its turn: the remainder by 3 must be 0 for the first button, 1 for
// the second and 2 for the trigger. The trigger's value must be Int($count / 3) + 1, so at a count
// of 5 it is 2, the value sent in the second round. The waiting loop gives up after 2000 sleeps,
// so a lost event fails the test and does not hang it.
TEST(GuiEvents, CallbackModeDeliversEveryEventInOrder) {
    // Each event's function runs once, in order; the event values name it; polling is refused.
    std::string output = run_in_callback_mode(
        "Global $count = 0, $wrong = 0\n"
        "$w = UiCreate(\"callbacks\")\n"
        "$a = UiAddButton(\"a\", 0, 0, 50, 20)\n"
        "$b = UiAddButton(\"b\", 0, 30, 50, 20)\n"
        "$t = UiAddEventControl()\n"
        "UiSetOnEvent($t, \"triggered\")\n"
        "UiSetOnEvent($a, \"clicked_a\")\n"
        "UiSetOnEvent($b, \"clicked_b\")\n"
        "UiWinSetState()\n"
        "For $i = 1 To 1000\n"
        "UiSendMsg($a, 0xF5, 0, 0)\n"
        "UiSendMsg($b, 0xF5, 0, 0)\n"
        "UiTrigger($t, $i)\n"
        "Next\n"
        "Print(UiGetEvent() & @Error & @CRLF)\n"
        "$waited = 0\n"
        "While $count < 3000 And $waited < 2000\n"
        "Sleep(10)\n"
        "$waited += 1\n"
        "EndWhile\n"
        "Print($count & \" \" & $wrong & @CRLF)\n"
        "Function clicked_a()\n"
        "If Mod($count, 3) <> 0 Or @UiEvent <> $a Or @UiEventControl <> UiGetHandle($a) Then $wrong += 1\n"
        "$count += 1\n"
        "EndFunction\n"
        "Function triggered()\n"
        "If Mod($count, 3) <> 2 Or @UiEvent <> $t Or @UiEventControl <> 0 Or UiRead($t) <> Int($count / 3) + 1 Then $wrong += 1\n"
        "$count += 1\n"
        "EndFunction\n"
        "Function clicked_b()\n"
        "If Mod($count, 3) <> 1 Or @UiEvent <> $b Or @UiEventWindow <> $w Then $wrong += 1\n"
        "$count += 1\n"
        "EndFunction\n"
);
    // The first line is the refused poll, a result of 0 followed by an error value of 1. The
    // second is three events for each of 1000 rounds, none out of place.
    EXPECT_EQ(output, "01\n3000 0\n");
}

using testing_support::call;
using testing_support::number;
using testing_support::text;

TEST(GuiEvents, CloseCommandQueuesCloseAndKeepsTheWindow) {
    // Callback mode is left unset here, because the test reads its events by polling.
    ScriptRunner runner;
    Variant made = call(runner, BuiltinRole::gui_window_create, {text(u"close")});
    HWND window = HWND(uintptr_t(made.to_handle()));
    ASSERT_TRUE(window) << int(made.kind()) << " " << made.to_int32() << " " << GetLastError();
    call(runner, BuiltinRole::gui_window_set_state, {});
    // SendMessageW returns only when the window has handled the command, so the polling below
    // starts after that.
    SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    // Zero lets the first poll run. The limit of ten polls turns a missing close event into a
    // failed check, not an endless loop.
    int32_t code = 0;
    for (int k = 0; k < 10 && code >= 0 && code != -3; ++k)  // mouse samples may come first
        code = call(runner, BuiltinRole::gui_event_next, {}).to_int32();
    EXPECT_EQ(code, -3);
    EXPECT_TRUE(IsWindow(window));
    // Esc (the cancel command) becomes a close request too.
    SendMessageW(window, WM_COMMAND, IDCANCEL, 0);
    // Messages posted to the window are handled only when dispatched, so its queue is emptied
    // before the next poll.
    MSG message;
    while (PeekMessageW(&message, window, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    // Still -3 from the first half; without this reset the loop would be skipped and the check
    // would pass on the old value.
    code = 0;
    for (int k = 0; k < 10 && code >= 0 && code != -3; ++k) code = call(runner, BuiltinRole::gui_event_next, {}).to_int32();
    EXPECT_EQ(code, -3);
    runner.teardown();
    // The window outlived both close requests, so it is the teardown that has to destroy it.
    EXPECT_FALSE(IsWindow(window));
}

// Takes a baseline after a warm-up, repeats the same cycle 1000 times and compares windows, memory
// and handles with it.
TEST(GuiCycles, WindowsWithControlsLeaveNothingBehind) {
    using testing_support::thread_window_count;
    using testing_support::working_set_bytes;
    ScriptRunner runner;
    // The order matters: the font and background are set before the controls that are to use them,
    // and a parent's id is needed before its items can be made. Only the window is deleted at the
    // end, so that one call has to release the controls, items, menus and fonts.
    auto cycle = [&] {
        call(runner, BuiltinRole::gui_window_create, {text(u"cycle")});
        call(runner, BuiltinRole::gui_window_set_font, {number(10), number(700)});  // controls get own fonts
        call(runner, BuiltinRole::gui_window_set_control_background, {number(0x336699)});
        call(runner, BuiltinRole::gui_create_button, {text(u"b"), number(0), number(0)});
        call(runner, BuiltinRole::gui_create_text_field, {text(u"t"), number(0), number(30)});
        call(runner, BuiltinRole::gui_create_list_box, {text(u"a|b|c"), number(0), number(60)});
        int32_t view = call(runner, BuiltinRole::gui_create_list_view, {text(u"x|y"), number(0), number(200)}).to_int32();
        call(runner, BuiltinRole::gui_create_list_item, {text(u"1|2"), number(view)});
        int32_t tree = call(runner, BuiltinRole::gui_create_tree_view, {number(200), number(0)}).to_int32();
        int32_t root = call(runner, BuiltinRole::gui_create_tree_item, {text(u"root"), number(tree)}).to_int32();
        call(runner, BuiltinRole::gui_create_tree_item, {text(u"leaf"), number(root)});
        int32_t menu = call(runner, BuiltinRole::gui_create_menu, {text(u"File")}).to_int32();
        call(runner, BuiltinRole::gui_create_menu_item, {text(u"Open"), number(menu)});
        int32_t context = call(runner, BuiltinRole::gui_create_context_menu, {}).to_int32();
        call(runner, BuiltinRole::gui_create_menu_item, {text(u"Copy"), number(context)});
        call(runner, BuiltinRole::gui_window_delete, {});
    };
    // Lets allocations made on first use happen before the baseline is read, so they are not
    // counted as leaks.
    for (int k = 0; k < 50; ++k) cycle();
    int windows = thread_window_count();
    int64_t memory = working_set_bytes();
    uintptr_t handle = testing_support::next_handle_value();
    for (int k = 0; k < 1000; ++k) cycle();
    EXPECT_EQ(thread_window_count(), windows);
    // The limit is 4,194,304 bytes, about 4 KB a cycle. The signed type lets the difference go
    // below zero if the working set has shrunk.
    EXPECT_LT(working_set_bytes() - memory, int64_t(4) << 20);
    // Some drift is allowed, but losing even one handle in each cycle would use up a thousand
    // values, far more than 64.
    EXPECT_LE(testing_support::next_handle_value(), handle + 64);
    // The control table is empty again: the next window's first control is 3.
    call(runner, BuiltinRole::gui_window_create, {text(u"after")});
    EXPECT_EQ(call(runner, BuiltinRole::gui_create_label, {text(u"l"), number(0), number(0)}).to_int32(), 3);
    runner.teardown();
}

}  // namespace
}  // namespace wisp
#endif
