// Pictures, icons, button images, window icons, drawings, animations and embedded objects made,
// replaced and deleted over and over: no GDI or USER object, window or memory is left behind.
#ifdef _WIN32
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtins/api.h"
#include "engine/script_runner.h"
#include "tests/unit/builtin_call.h"
#include "tests/unit/win32_counts.h"

namespace wisp {
namespace {

using testing_support::call;
using testing_support::number;

// A fixture image of tests/scripts/gui/_images as Wine sees it.
Variant image(const char* name) {
    // Wine maps drive Z: to the root of the Unix file system, so the source folder's absolute path
    // only needs the prefix and backslashes.
    std::string path = std::string("Z:") + WISP_SOURCE_DIR + "/tests/scripts/gui/_images/" + name;
    // Each byte becomes one UTF-16 unit, which gives the right path only while the source folder's
    // path is plain ASCII.
    std::u16string wide(path.begin(), path.end());
    for (char16_t& ch : wide)
        if (ch == u'/') ch = u'\\';
    return Variant::from_text(WString(wide.data(), int32_t(wide.size())));
}

// The member initialisers do the measuring, so declaring a Counts records the state at that very
// point. Moving a declaration in expect_flat would change what is compared.
struct Counts {
    int windows = testing_support::thread_window_count();
    int64_t memory = testing_support::working_set_bytes();
    uint32_t gdi = testing_support::gdi_slot_high_water();
    uint32_t user = testing_support::user_slot_high_water();
};

// Runs `cycle` 20 times to warm up, then `times` times with nothing left behind.
template <class Cycle>
void expect_flat(int times, Cycle cycle) {
    // The first rounds may load libraries and fill caches that stay for the life of the process.
    // Running them before the first Counts keeps that cost out of the comparison.
    for (int k = 0; k < 20; ++k) cycle();
    Counts before;
    for (int k = 0; k < times; ++k) cycle();
    Counts after;
    // Windows must match exactly, while the other three figures have slack because they can move a
    // little without a leak. The memory slack is fixed at 6 MiB, so it is about 6 KB a cycle for
    // 1000 cycles but about 126 KB a cycle for 50.
    EXPECT_EQ(after.windows, before.windows);
    EXPECT_LT(after.memory - before.memory, int64_t(6) << 20);
    // The margin of 16 slots also works for the shortest run here: one object lost in each of 50
    // cycles would need about 50 more slots.
    EXPECT_LE(after.gdi, before.gdi + 16);
    EXPECT_LE(after.user, before.user + 16);
}

TEST(GuiImageCycles, SetImageAndDeleteLeaveCountsFlat) {
    ScriptRunner runner;
    // The window is made once, outside the cycle, so here the controls must give back their images
    // on their own, without a window deletion to clean up after them.
    call(runner, BuiltinRole::gui_window_create, {Variant::from_text(u"images")});
    auto cycle = [&] {
        int32_t picture = call(runner, BuiltinRole::gui_create_picture, {image("quadrants.bmp"), number(0), number(0)}).to_int32();
        // Setting an image on a control that already has one tests the replacement: the first
        // bitmap has to go now, and the second when the control is deleted below.
        EXPECT_EQ(call(runner, BuiltinRole::gui_control_set_image, {number(picture), image("quadrants.bmp")}).to_int32(), 1);
        int32_t icon = call(runner, BuiltinRole::gui_create_icon, {image("solid.ico"), number(0), number(0), number(40)}).to_int32();
        EXPECT_EQ(call(runner, BuiltinRole::gui_control_set_image, {number(icon), image("solid.ico")}).to_int32(), 1);
        for (int32_t id : {picture, icon}) EXPECT_EQ(call(runner, BuiltinRole::gui_control_delete, {number(id)}).to_int32(), 1);
    };
    expect_flat(1000, cycle);
    runner.teardown();
}

TEST(GuiImageCycles, EveryKindIsReleasedWithItsWindow) {
    ScriptRunner runner;
    auto cycle = [&] {
        // The window is part of the cycle here. Only the clip and the tree view are deleted by id;
        // everything else has to be released by the window deletion at the end.
        call(runner, BuiltinRole::gui_window_create, {Variant::from_text(u"images")});
        call(runner, BuiltinRole::gui_window_set_icon, {image("solid.ico")});
        call(runner, BuiltinRole::gui_window_set_icon, {image("solid.ico")});  // replaces both icons
        int32_t picture = call(runner, BuiltinRole::gui_create_picture, {image("quadrants.gif"), number(0), number(0)}).to_int32();
        call(runner, BuiltinRole::gui_control_set_image, {number(picture), image("quadrants.jpg")});
        call(runner, BuiltinRole::gui_create_icon, {image("solid.ico"), number(0), number(0), number(40)});
        int32_t button = call(runner, BuiltinRole::gui_create_button, {Variant::from_text(u"b"), number(0), number(80)}).to_int32();
        call(runner, BuiltinRole::gui_control_set_image, {number(button), image("quadrants.bmp")});
        // The button goes from a bitmap to an icon. Windows frees these with different calls, so
        // the release of the old image must go by the kind that was set before, not by the new
        // one.
        call(runner, BuiltinRole::gui_control_set_image, {number(button), image("solid.ico")});
        // The drawing is not deleted by id, so whatever its background colour and its added
        // commands hold has to go with the window.
        int32_t drawing = call(runner, BuiltinRole::gui_create_drawing, {number(100), number(0)}).to_int32();
        call(runner, BuiltinRole::gui_control_set_background_colour, {number(drawing), number(0x102030)});
        call(runner, BuiltinRole::gui_drawing_add_command, {number(drawing), number(8), number(0xFF), number(0xFF00)});
        call(runner, BuiltinRole::gui_drawing_add_command, {number(drawing), number(24), number(3)});
        call(runner, BuiltinRole::gui_drawing_add_command, {number(drawing), number(12), number(1), number(1), number(30), number(30)});
        call(runner, BuiltinRole::gui_drawing_add_command, {number(drawing), number(4), number(9), number(9), number(1), number(5), number(5), number(1)});
        call(runner, BuiltinRole::gui_drawing_add_command, {number(drawing), number(20), number(3)});
        call(runner, BuiltinRole::gui_drawing_add_command, {number(drawing), number(22)});  // paints now
        int32_t clip = call(runner, BuiltinRole::gui_create_animation, {image("two_frames.avi"), number(0), number(0), number(120)}).to_int32();
        call(runner, BuiltinRole::gui_control_set_state, {number(clip), number(1)});
        // The result is not checked, so the test does not insist that this animation can be made.
        // If it is, it stays until the window goes, while the clip above is deleted first by id.
        call(runner, BuiltinRole::gui_create_animation, {Variant::from_text(u"shell32.dll"), number(160), number(50), number(120)});
        EXPECT_EQ(call(runner, BuiltinRole::gui_control_delete, {number(clip)}).to_int32(), 1);
        // Image lists of tab strips, tree views and list views.
        call(runner, BuiltinRole::gui_create_tab_strip, {number(200), number(0)});
        int32_t page = call(runner, BuiltinRole::gui_create_tab_page, {Variant::from_text(u"page")}).to_int32();
        EXPECT_EQ(call(runner, BuiltinRole::gui_control_set_image, {number(page), image("solid.ico")}).to_int32(), 1);
        call(runner, BuiltinRole::gui_create_tab_page, {Variant::from_text(u"")});
        int32_t tree = call(runner, BuiltinRole::gui_create_tree_view, {number(200), number(200)}).to_int32();
        call(runner, BuiltinRole::gui_control_set_image, {number(tree), image("solid.ico")});
        call(runner, BuiltinRole::gui_create_tree_item, {Variant::from_text(u"item"), number(tree)});
        int32_t view = call(runner, BuiltinRole::gui_create_list_view, {Variant::from_text(u"a|b"), number(300), number(0)}).to_int32();
        int32_t row = call(runner, BuiltinRole::gui_create_list_item, {Variant::from_text(u"1|2"), number(view)}).to_int32();
        EXPECT_EQ(call(runner, BuiltinRole::gui_control_set_image, {number(row), image("solid.ico")}).to_int32(), 1);
        // The tree view goes while the tab strip and the list view still hold their images, so
        // both ways of release, by control and by window, run in each cycle.
        EXPECT_EQ(call(runner, BuiltinRole::gui_control_delete, {number(tree)}).to_int32(), 1);
        call(runner, BuiltinRole::gui_window_delete, {});
    };
    // One cycle makes a window with many controls and decodes several files, so 50 rounds already
    // create and release a large number of objects.
    expect_flat(50, cycle);
    runner.teardown();
}

TEST(GuiImageCycles, EmbeddedObjectsAreReleased) {
    // The browser object: Wine has no HTML engine to show pages, but it creates, activates in
    // place and releases the object like any other.
    ScriptRunner runner;
    auto cycle = [&] {
        call(runner, BuiltinRole::gui_window_create, {Variant::from_text(u"objects")});
        int32_t object = call(runner, BuiltinRole::gui_create_embedded_object,
                              {Variant::from_text(u"Shell.Explorer.2"), number(0), number(0), number(100), number(80)}).to_int32();
        // A positive id shows that the object really was created; without this check, a cycle that
        // made nothing would also leave the counts flat.
        EXPECT_GT(object, 0);
        call(runner, BuiltinRole::gui_create_embedded_object, {Variant::from_text(u"Shell.Explorer.2"), number(0), number(100)});
        // One object is released by deleting its control, the other by deleting the window that
        // holds it.
        EXPECT_EQ(call(runner, BuiltinRole::gui_control_delete, {number(object)}).to_int32(), 1);
        call(runner, BuiltinRole::gui_window_delete, {});
    };
    expect_flat(100, cycle);
    runner.teardown();
}

}  // namespace
}  // namespace wisp
#endif
