/* 100,000 reads of control values: an edit's text and a check box's state, in turn (Windows only). */
#include <stdio.h>
#ifdef _WIN32
#include <windows.h>

/* Creates the two controls once, under a parent that is never shown, and reads both in each pass,
   so 50000 passes make the 100,000 reads. The printed total takes in every result. */
static volatile int size = 50000;

int main(void) {
    HWND w = CreateWindowExW(0, L"STATIC", L"bench", WS_POPUP | WS_CAPTION, 100, 100, 400, 400, NULL, NULL,
                             GetModuleHandleW(NULL), NULL);
    HWND field = CreateWindowExW(0, L"EDIT", L"hello", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 100, 20, w,
                                 (HMENU)3, GetModuleHandleW(NULL), NULL);
    HWND box = CreateWindowExW(0, L"BUTTON", L"check", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, 30, 100, 20, w,
                               (HMENU)4, GetModuleHandleW(NULL), NULL);
    int n = size;
    long long total = 0;
    for (int i = 0; i < n; i++) {
        wchar_t text[4096];
        int length = GetWindowTextLengthW(field);
        /* The count passed includes the terminating null, hence length + 1. */
        total += GetWindowTextW(field, text, length + 1);
        LRESULT state = SendMessageW(box, BM_GETCHECK, 0, 0);
        /* The box is never checked, so it adds 4; with the 5 characters of hello a pass adds 9. */
        total += state == BST_CHECKED ? 1 : state == BST_INDETERMINATE ? 2 : 4;
    }
    DestroyWindow(w);
    printf("%lld\n", total);
    return 0;
}
#else
int main(void) { return 1; }
#endif
