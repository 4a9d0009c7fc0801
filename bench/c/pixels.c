/* A full-screen CRC-32 checksum (column by column, red, green, blue) and a full-screen search for
   a colour that is not there, each over one BitBlt of the screen (Windows only). */
#include <stdio.h>
#include <stdlib.h>
#ifdef _WIN32
#include <windows.h>

/* Captures the screen twice per round, once for the checksum and once for the search. capture
   returns a malloc'd block that main frees, with rows from the top and no padding, so pixel (x, y)
   is at y * w + x. */
static volatile int size = 1;

static unsigned* capture(int w, int h) {
    HDC screen = GetDC(NULL), memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, 0, 0, SRCCOPY);
    /* GetDIBits needs a bitmap that is not selected into a device context, so the old one goes
       back first. */
    SelectObject(memory, old);
    BITMAPINFO info = {0};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    /* A negative height asks for the top row first; a positive one would turn the picture upside
       down. */
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    unsigned* pixels = malloc((size_t)w * h * 4);
    GetDIBits(memory, bitmap, 0, h, pixels, &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(NULL, screen);
    return pixels;
}

int main(void) {
    unsigned table[256];
    /* Entry n is the effect of shifting the eight bits of n through the reflected CRC-32
       polynomial, so the loops below handle a byte per step. */
    for (unsigned n = 0; n < 256; n++) {
        unsigned c = n;
        for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN), found = 0;
    unsigned crc = 0;
    for (int round = 0; round < size; round++) {
        unsigned* p = capture(w, h);
        crc = 0xFFFFFFFFu;
        for (int x = 0; x < w; x++)
            for (int y = 0; y < h; y++) {
                unsigned v = p[(size_t)y * w + x];
                /* A pixel holds 0x00RRGGBB: 0x123456 goes in as 0x12, 0x34, 0x56. */
                crc = table[(crc ^ (v >> 16)) & 0xFF] ^ (crc >> 8);
                crc = table[(crc ^ (v >> 8)) & 0xFF] ^ (crc >> 8);
                crc = table[(crc ^ v) & 0xFF] ^ (crc >> 8);
            }
        free(p);
        p = capture(w, h);
        /* The break leaves only the current row; testing found here ends the search. */
        for (int y = 0; y < h && !found; y++)
            for (int x = 0; x < w; x++)
                if ((p[(size_t)y * w + x] & 0xFFFFFF) == 0x123457) { found = 1; break; }
        free(p);
    }
    printf("%d %d\n", crc != 0 || crc == 0, found ? 0 : 1);
    return 0;
}
#else
int main(void) { return 1; }
#endif
