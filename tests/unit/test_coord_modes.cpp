// Coordinate modes of the mouse and pixel functions (wisp.exe only): positions relative to the
// foreground window and its client area, and the same checksum for the same pixels in every mode.
#ifdef _WIN32
#include <gtest/gtest.h>
#include <windows.h>

#include "builtins/win32/mouse/mouse_handlers.h"
#include "engine/script_runner.h"

namespace wisp {
namespace {

Variant number(int32_t v) {
    Variant x;
    x.set_int32(v);
    return x;
}

TEST(CoordModes, OriginsOfTheForegroundWindowAndItsClientArea) {
    HWND window = CreateWindowExW(0, L"STATIC", L"modes", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 200, 150, 300, 200, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    SetForegroundWindow(window);
    UpdateWindow(window);
    RECT frame;
    GetWindowRect(window, &frame);
    POINT client = {0, 0};
    ClientToScreen(window, &client);
    POINT saved;
    GetCursorPos(&saved);
    SetCursorPos(260, 230);

    ScriptRunner runner;
    const POINT origins[] = {{frame.left, frame.top}, {0, 0}, {client.x, client.y}, {0, 0}};
    double sums[4] = {};
    for (int32_t mode = 0; mode < 4; ++mode) {
        runner.options.mouseCoordMode = runner.options.pixelCoordMode = mode;
        Variant result;
        Variant selector[] = {number(0)};
        mouse_position(runner, selector, result);
        EXPECT_EQ(result.to_int32(), 260 - origins[mode].x) << mode;
        selector[0] = number(1);
        mouse_position(runner, selector, result);
        EXPECT_EQ(result.to_int32(), 230 - origins[mode].y) << mode;
        // The rectangle 210..289 x 180..239 on the screen, in this mode's coordinates.
        Variant args[] = {number(210 - origins[mode].x), number(180 - origins[mode].y), number(289 - origins[mode].x),
                          number(239 - origins[mode].y), number(1), number(0), number(1)};
        pixel_checksum(runner, args, result);
        sums[mode] = result.to_double();
    }
    EXPECT_NE(sums[1], 0.0);
    EXPECT_EQ(sums[0], sums[1]);
    EXPECT_EQ(sums[2], sums[1]);
    EXPECT_EQ(sums[3], sums[1]);
    SetCursorPos(saved.x, saved.y);
    DestroyWindow(window);
}

}  // namespace
}  // namespace wisp
#endif
