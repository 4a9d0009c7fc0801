// Screen pixels: the colour of one point, colour search and checksums over a rectangle captured with one blit.
#include <algorithm>
#include <array>
#include <vector>

#include "builtins/win32/mouse/coord_modes.h"
#include "builtins/win32/mouse/mouse_handlers.h"
#include "engine/script_runner.h"
#include "platform/win32/win32_raii.h"
#include "values/array_block.h"

namespace wisp {

namespace {

using win32::GdiObject;
using win32::MemoryDc;
using win32::WindowDc;

// The reference window of the pixel coordinate mode: the optional argument when it names a window.
HWND reference_window(std::span<Variant> args, size_t index) {
    // A missing argument, a null handle and a handle that is no longer a window all lead to the
    // foreground window.
    if (args.size() > index) {
        HWND window = reinterpret_cast<HWND>(uintptr_t(args[index].to_handle()));
        if (window && IsWindow(window)) return window;
    }
    return GetForegroundWindow();
}

// A captured rectangle, pixels 0x00RRGGBB top-down; image (0, 0) is the corner given first.
struct Capture {
    // Row after row without padding, width times height entries.
    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;
    int32_t left = 0, top = 0;  // screen position of the normalised rectangle
    // Set when the second corner lies left of or above the first; the accessors then mirror the
    // index.
    bool reversedX = false, reversedY = false;

    // With width 5 and reversedX, i = 0 reads column 4, where the first corner lies. Indexes are
    // not checked, so callers stay below width and height.
    uint32_t at(int32_t i, int32_t j) const {
        int32_t x = reversedX ? width - 1 - i : i, y = reversedY ? height - 1 - j : j;
        return pixels[size_t(y) * size_t(width) + size_t(x)];
    }
    // Applies the same mirroring to screen positions: left 10, width 5 and reversedX put i = 0 at
    // 14.
    int32_t screen_x(int32_t i) const { return reversedX ? left + width - 1 - i : left + i; }
    int32_t screen_y(int32_t j) const { return reversedY ? top + height - 1 - j : top + j; }
};

constexpr int64_t kMaxCapturePixels = int64_t(1) << 25;  // 128 MB of pixels: larger ones fail

// Reads the rectangle from the screen; false when it lies outside the screen or cannot be read.
bool capture_rectangle(ScriptRunner& runner, std::span<Variant> args, HWND reference, Capture& c) {
    // Held in 64 bits so that adding the origin and the inclusive + 1 cannot overflow. The first
    // four arguments must be present.
    int64_t x1 = args[0].to_int32(), y1 = args[1].to_int32(), x2 = args[2].to_int32(), y2 = args[3].to_int32();
    c.reversedX = x2 < x1;
    c.reversedY = y2 < y1;
    if (c.reversedX) std::swap(x1, x2);
    if (c.reversedY) std::swap(y1, y2);
    POINT origin = coordinate_origin(runner.options.pixelCoordMode, reference);
    x1 += origin.x, x2 += origin.x, y1 += origin.y, y2 += origin.y;
    // Both corners belong to the rectangle, so equal corners give one pixel.
    int64_t width = x2 - x1 + 1, height = y2 - y1 + 1;
    // The virtual screen spans all monitors, and its left and top are negative when one lies left
    // of or above the primary.
    int64_t screenLeft = GetSystemMetrics(SM_XVIRTUALSCREEN), screenTop = GetSystemMetrics(SM_YVIRTUALSCREEN);
    int64_t screenRight = screenLeft + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    int64_t screenBottom = screenTop + GetSystemMetrics(SM_CYVIRTUALSCREEN);
    // Partial overlap is enough to go on. x2 and y2 are inclusive but the screen's right and
    // bottom are exclusive, hence the mix of < and >=.
    if (x2 < screenLeft || y2 < screenTop || x1 >= screenRight || y1 >= screenBottom) return false;
    if (width * height > kMaxCapturePixels) return false;
    c.width = int32_t(width);
    c.height = int32_t(height);
    c.left = int32_t(x1);
    c.top = int32_t(y1);

    WindowDc screen(nullptr);
    if (!screen) return false;
    MemoryDc memory(CreateCompatibleDC(screen.get()));
    GdiObject bitmap(CreateCompatibleBitmap(screen.get(), c.width, c.height));
    if (!memory || !bitmap) return false;
    HGDIOBJ old = SelectObject(memory.get(), bitmap.get());
    // Only the part on the screen is copied; the rest reads as black.
    int32_t fromX = int32_t(std::max(x1, screenLeft)), fromY = int32_t(std::max(y1, screenTop));
    // Exclusive ends. For x from -5 to 4 on a screen starting at 0, fromX is 0 and toX is 5, so
    // five columns land at image column 5.
    int32_t toX = int32_t(std::min(x2 + 1, screenRight)), toY = int32_t(std::min(y2 + 1, screenBottom));
    bool copied = PatBlt(memory.get(), 0, 0, c.width, c.height, BLACKNESS) &&
                  BitBlt(memory.get(), fromX - c.left, fromY - c.top, toX - fromX, toY - fromY, screen.get(), fromX, fromY,
                         SRCCOPY);
    // GetDIBits requires that the bitmap is not selected into a device context, so the old one
    // goes back first, on a failed copy too.
    SelectObject(memory.get(), old);
    if (!copied) return false;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = c.width;
    // A negative height asks for the top row first, the order Capture::at expects.
    info.bmiHeader.biHeight = -c.height;
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a row needs no padding, so the vector can be filled directly.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    c.pixels.resize(size_t(c.width) * size_t(c.height));
    // The return value is the number of rows read; fewer than asked counts as failure.
    return GetDIBits(memory.get(), HBITMAP(bitmap.get()), 0, UINT(c.height), c.pixels.data(), &info, DIB_RGB_COLORS) ==
           c.height;
}

// Lookup table of the common reflected CRC-32, built on the first call and kept.
const std::array<uint32_t, 256>& crc_table() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            // Eight shifts, one per bit. Entry 128 reaches 1 after seven of them, and the eighth
            // leaves 0xEDB88320 itself.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

}  // namespace

int32_t pixel_color(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    POINT origin = coordinate_origin(runner.options.pixelCoordMode, reference_window(args, 2));
    WindowDc screen(nullptr);
    COLORREF c = screen ? GetPixel(screen.get(), args[0].to_int32() + origin.x, args[1].to_int32() + origin.y) : CLR_INVALID;
    // GetPixel returns blue in the high byte, so red and blue change places: 0x112233 becomes
    // 0x332211. A point that cannot be read gives -1.
    result.set_int32(c == CLR_INVALID ? -1 : int32_t(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)));
    return kBuiltinDone;
}

// Scans row by row starting from the corner given first and stops at the first match, so the order
// of the corners decides which of several matches is returned.
int32_t pixel_search(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    int32_t colour = args[4].to_int32();
    int32_t variation = args.size() > 5 ? std::clamp(args[5].to_int32(), 0, 255) : 0;
    int32_t step = args.size() > 6 && args[6].to_int32() >= 2 ? args[6].to_int32() : 1;
    HWND reference = reference_window(args, 7);
    // Channels of the wanted colour: a positive value is 0xRRGGBB, others are read in pixel order.
    int32_t red = colour >= 0 ? (colour >> 16) & 0xFF : colour & 0xFF;
    int32_t green = (colour >> 8) & 0xFF;
    int32_t blue = colour >= 0 ? colour & 0xFF : (colour >> 16) & 0xFF;
    // Limits stay within a byte: red 250 with variation 10 accepts 240 to 255.
    auto low = [&](int32_t v) { return std::max(0, v - variation); };
    auto high = [&](int32_t v) { return std::min(255, v + variation); };
    int32_t rLow = low(red), rHigh = high(red), gLow = low(green), gHigh = high(green), bLow = low(blue), bHigh = high(blue);
    Capture c;
    if (capture_rectangle(runner, args, reference, c)) {
        // The step applies to both axes: step 3 over 10 columns tests columns 0, 3, 6 and 9.
        for (int32_t j = 0; j < c.height; j += step)
            for (int32_t i = 0; i < c.width; i += step) {
                uint32_t p = c.at(i, j);
                int32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                if (r < rLow || r > rHigh || g < gLow || g > gHigh || b < bLow || b > bHigh) continue;
                // Taking the origin off again returns the point in the coordinate mode the
                // arguments used.
                POINT origin = coordinate_origin(runner.options.pixelCoordMode, reference);
                const int32_t size = 2;
                result.set_array(ArrayBlock::create(std::span<const int32_t>(&size, 1)));
                result.array()->element(0).set_int32(c.screen_x(i) - origin.x);
                result.array()->element(1).set_int32(c.screen_y(j) - origin.y);
                return kBuiltinDone;
            }
    }
    // A failed capture and a search without a match end alike, with call error 1 and the result 0.
    set_call_error(runner, 1);
    result.set_int32(0);
    return kBuiltinDone;
}

// Walks column by column from the first corner. Both sums depend on byte order, so swapping the
// loops or the corners can change the value for the same pixels.
int32_t pixel_checksum(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    int32_t step = args.size() > 4 && args[4].to_int32() > 1 ? args[4].to_int32() : 1;
    bool crc = args.size() > 6 && args[6].to_int32() == 1;
    Capture c;
    // A failed capture yields 0 and, unlike pixel_search, sets no call error.
    if (!capture_rectangle(runner, args, reference_window(args, 5), c)) {
        result.set_int32(0);
        return kBuiltinDone;
    }
    uint32_t sum;
    if (crc) {
        const std::array<uint32_t, 256>& table = crc_table();
        uint32_t v = 0xFFFFFFFFu;
        for (int32_t i = 0; i < c.width; i += step)
            for (int32_t j = 0; j < c.height; j += step) {
                uint32_t p = c.at(i, j);
                // Each pixel feeds three bytes, red, green and blue; the unused top byte stays
                // out.
                for (int shift : {16, 8, 0}) v = table[(v ^ (p >> shift)) & 0xFF] ^ (v >> 8);
            }
        sum = ~v;
    } else {
        // Adler-32: a starts at 1 and sums the bytes, b sums the values of a. One black pixel
        // gives a = 1, b = 3 and the result 196609.
        uint32_t a = 1, b = 0;
        int32_t pending = 0;
        for (int32_t i = 0; i < c.width; i += step)
            for (int32_t j = 0; j < c.height; j += step) {
                uint32_t p = c.at(i, j);
                for (int shift : {16, 8, 0}) {
                    a += (p >> shift) & 0xFF;
                    b += a;
                }
                // The costly remainder waits for 5550 bytes, or 1850 pixels, the last whole pixel
                // before the 5552 bytes at which 32-bit sums could overflow.
                if ((pending += 3) >= 5550) {
                    a %= 65521;
                    b %= 65521;
                    pending = 0;
                }
            }
        sum = ((b % 65521) << 16) | (a % 65521);
    }
    // The sum can exceed the int32 range; a double holds every 32-bit value exactly.
    result.set_double(double(sum));
    return kBuiltinDone;
}

}  // namespace wisp
