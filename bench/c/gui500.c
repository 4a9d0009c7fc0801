/* A top-level window with 500 child controls (buttons, labels, edits, check boxes), each given
   the default GUI font, destroyed again, 20 times (Windows only). */
#include <stdio.h>
#ifdef _WIN32
#include <windows.h>

/* Builds and tears down one parent window per round. main registers the class once, then in each
   round creates a parent that is never shown, fills it through child and destroys it, which
   destroys the controls with it. child returns 1 or 0, so main adds up only the controls that were
   really made; when all succeed the output is 20 10000. */
static volatile int size = 20;

static int child(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int y, int id) {
    /* For a WS_CHILD window the menu argument carries the control's identifier; INT_PTR widens id
       to pointer size before the cast. */
    HWND h = CreateWindowExW(0, cls, text, style | WS_CHILD | WS_VISIBLE, 0, y, 60, 20, parent, (HMENU)(INT_PTR)id,
                             GetModuleHandleW(NULL), NULL);
    if (!h) return 0;
    SendMessageW(h, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), 0);
    return 1;
}

int main(void) {
    WNDCLASSEXW wc = {sizeof wc};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcW;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = L"BenchWindow";
    RegisterClassExW(&wc);
    int n = size, made = 0;
    for (int i = 0; i < n; i++) {
        RECT frame = {0, 0, 400, 400};
        DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS;
        /* Grows the 400 by 400 client area to the outer frame. left and top can become negative,
           so the size below is taken as differences. */
        AdjustWindowRectEx(&frame, style, FALSE, 0);
        HWND w = CreateWindowExW(0, L"BenchWindow", L"bench", style, 100, 100, frame.right - frame.left,
                                 frame.bottom - frame.top, NULL, NULL, GetModuleHandleW(NULL), NULL);
        SendMessageW(w, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), 0);
        /* Identifiers start again in each window and run from 3 to 502, one per control. */
        int id = 3;
        for (int k = 0; k < 125; k++) {
            made += child(w, L"BUTTON", L"button", BS_PUSHBUTTON | WS_TABSTOP, 0, id++);
            made += child(w, L"STATIC", L"label", 0, 20, id++);
            made += child(w, L"EDIT", L"text", ES_AUTOHSCROLL | WS_TABSTOP, 40, id++);
            made += child(w, L"BUTTON", L"check", BS_AUTOCHECKBOX | WS_TABSTOP, 60, id++);
        }
        DestroyWindow(w);
    }
    printf("%d %d\n", n, made);
    return 0;
}
#else
int main(void) { return 1; }
#endif
