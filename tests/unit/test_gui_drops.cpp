// Script windows fed from outside: real drop handles sent to a window 10,000 times, and
// 10,000 accelerator tables set and replaced, leave memory and handles flat.
#ifdef _WIN32
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/unit/builtin_call.h"
#include "tests/unit/win32_counts.h"
#include "values/array_block.h"

namespace wisp {
namespace {

using testing_support::call;
using testing_support::number;
using testing_support::text;

// A drop handle as the shell makes it: DROPFILES, then wide names each ended by a null, then a null.
HDROP make_drop(POINT at, const std::vector<std::wstring>& names) {
    // The count starts at one for the null that closes the list, and each name adds its length
    // plus its own null. For C:\a.txt and C:\b.txt, 8 characters each, that is 1 + 9 + 9 = 19 wide
    // characters after the header.
    size_t chars = 1;
    for (const auto& name : names) chars += name.size() + 1;
    // GMEM_ZEROINIT provides every null in the block, because the copy loop below writes only the
    // characters of the names and steps over the terminators.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + chars * sizeof(wchar_t));
    auto* head = static_cast<DROPFILES*>(GlobalLock(memory));
    // pFiles is a byte offset from the start of the structure, so it has to agree with head + 1
    // below, where the names are written.
    head->pFiles = sizeof(DROPFILES);
    head->pt = at;
    head->fWide = TRUE;
    auto* out = reinterpret_cast<wchar_t*>(head + 1);
    for (const auto& name : names) {
        std::memcpy(out, name.c_str(), name.size() * sizeof(wchar_t));
        out += name.size() + 1;
    }
    GlobalUnlock(memory);
    // The block is not freed here. The handle travels with WM_DROPFILES, and releasing it belongs
    // to the side that handles the message.
    return HDROP(memory);
}

TEST(GuiDrops, DroppedNamesReachTheAcceptingControlAndNothingLeaks) {
    ScriptRunner runner;
    HWND window = HWND(uintptr_t(call(runner, BuiltinRole::gui_window_create, {text(u"drops")}).to_handle()));
    int32_t field = call(runner, BuiltinRole::gui_create_text_field, {text(u""), number(10), number(10), number(200), number(22)}).to_int32();
    call(runner, BuiltinRole::gui_control_set_state, {number(field), number(8)});
    call(runner, BuiltinRole::gui_window_set_state, {});
    auto drop_once = [&](const std::vector<std::wstring>& names) {
        // SendMessageW returns only once the window has handled the message, so the polling below
        // starts after the drop was taken in. The point (20, 15) falls inside the field placed at
        // (10, 10) with size 200 by 22.
        SendMessageW(window, WM_DROPFILES, WPARAM(make_drop({20, 15}, names)), 0);
        int32_t code = 0;
        // Other events may be queued ahead of the drop, so up to ten are read. If -13 does not
        // turn up, the last code read is returned and the caller's comparison fails.
        for (int k = 0; k < 10 && code != -13; ++k) code = call(runner, BuiltinRole::gui_event_next, {}).to_int32();
        return code;
    };
    EXPECT_EQ(drop_once({L"C:\\a.txt", L"C:\\b.txt"}), -13);
    EXPECT_EQ(call(runner, BuiltinRole::gui_control_read, {number(field)}).text(), WString(u"C:\\a.txt|C:\\b.txt"));
    // A name longer than the limit is cut at 259 characters.
    call(runner, BuiltinRole::gui_control_set_data, {number(field), text(u"")});
    EXPECT_EQ(drop_once({std::wstring(300, L'x')}), -13);
    EXPECT_EQ(call(runner, BuiltinRole::gui_control_read, {number(field)}).text().length(), 259);

    // Memory and handles that are taken once and then kept should be in place before the baseline
    // is read, otherwise they would count as growth.
    for (int k = 0; k < 200; ++k) drop_once({L"C:\\warm"});
    int64_t memory = testing_support::working_set_bytes();
    uintptr_t handle = testing_support::next_handle_value();
    int wrong = 0;
    for (int k = 0; k < 10000; ++k) {
        // Each round starts from an empty field, so text left by the previous drop cannot add up
        // over the run.
        call(runner, BuiltinRole::gui_control_set_data, {number(field), text(u"")});
        if (drop_once({L"C:\\cycle.txt"}) != -13) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    // 4 MiB spread over 10,000 rounds leaves about 419 bytes a round. The handle margin of 64 is
    // far below what one handle lost in each round would add.
    EXPECT_LT(testing_support::working_set_bytes() - memory, int64_t(4) << 20);
    EXPECT_LE(testing_support::next_handle_value(), handle + 64);
    runner.teardown();
}

TEST(GuiAccelerators, ReplacedTablesAreFreed) {
    ScriptRunner runner;
    call(runner, BuiltinRole::gui_window_create, {text(u"accelerators")});
    int32_t button = call(runner, BuiltinRole::gui_create_button, {text(u"b"), number(0), number(0)}).to_int32();
    Variant table;
    // The table is two rows of two: elements 0 and 1 pair {F2} with the button, and elements 2 and
    // 3 pair ^+a with the same button.
    const int32_t sizes[2] = {2, 2};
    table.set_array(ArrayBlock::create(sizes));
    table.array()->element(0).set_text(u"{F2}");
    table.array()->element(1).set_int32(button);
    table.array()->element(2).set_text(u"^+a");
    table.array()->element(3).set_int32(button);
    auto probe = [] {  // the handle a new table gets: it rises only while tables leak
        ACCEL entry = {FVIRTKEY, VK_F9, 3};
        HACCEL made = CreateAcceleratorTableW(&entry, 1);
        DestroyAcceleratorTable(made);
        // Only the low 16 bits, the slot index of a USER handle, are compared. The upper bits
        // change when a slot is reused, so whole values would differ even with nothing leaked.
        return uintptr_t(made) & 0xFFFF;
    };
    // The same window gets the table each time, so from the second call on there is an earlier
    // table to replace.
    for (int k = 0; k < 100; ++k) call(runner, BuiltinRole::gui_window_set_accelerators, {table});
    uintptr_t before = probe();
    int64_t memory = testing_support::working_set_bytes();
    int failed = 0;
    for (int k = 0; k < 10000; ++k)
        if (call(runner, BuiltinRole::gui_window_set_accelerators, {table}).to_int32() != 1) ++failed;
    EXPECT_EQ(failed, 0);
    EXPECT_LE(probe(), before + 16);
    EXPECT_LT(testing_support::working_set_bytes() - memory, int64_t(2) << 20);
    runner.teardown();
}

}  // namespace
}  // namespace wisp
#endif
