/* The start-up floor of a GUI program: create a hidden window, print a line, end. */
#include <stdio.h>
#include <windows.h>

int main(void) {
    WNDCLASSEXW wc = {sizeof wc};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.lpszClassName = L"StartupFloor";
    if (!RegisterClassExW(&wc)) return 1;
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 300,
                                  100, NULL, NULL, wc.hInstance, NULL);
    if (!window) return 1;
    puts("started");
    fflush(stdout);
    DestroyWindow(window);
    return 0;
}
