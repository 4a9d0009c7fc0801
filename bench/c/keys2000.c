/* Typing 2,000 printable ASCII characters with SendInput: each character's key, with Shift
   pressed and released around it when the layout needs it (Windows only). */
#include <stdio.h>
#ifdef _WIN32
#include <windows.h>

static volatile int size = 2000;

static void key(WORD vk, DWORD flags) {
    INPUT input = {0};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = (WORD)MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    input.ki.dwFlags = flags;
    SendInput(1, &input, sizeof input);
}

int main(void) {
    int n = size;
    for (int i = 0; i < n; i++) {
        SHORT code = VkKeyScanW((WCHAR)(32 + i % 95));
        int shift = (code & 0x100) != 0;
        if (shift) key(VK_LSHIFT, 0);
        key(LOBYTE(code), 0);
        key(LOBYTE(code), KEYEVENTF_KEYUP);
        if (shift) key(VK_LSHIFT, KEYEVENTF_KEYUP);
    }
    printf("%d\n", n);
    return 0;
}
#else
int main(void) { return 1; }
#endif
