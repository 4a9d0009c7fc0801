/* The window scan of the window-search benchmark in C: MODE (title, class or text) and N.
 * The same work as the interpreter's search: titles and classes read into 1024-character
 * buffers, the prefix comparison, and for texts the hung test and the children's texts. */
#include <windows.h>
#include <stdio.h>
#include <wchar.h>

static const wchar_t* title = L"bench window 001";
static int mode;  /* 0 title, 1 class, 2 text */

static BOOL CALLBACK child_text(HWND c, LPARAM found) {
    if (!IsWindowVisible(c)) return TRUE;
    DWORD_PTR n = 0, got = 0;
    if (!SendMessageTimeoutW(c, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &n)) return TRUE;
    wchar_t buffer[32768];
    int cap = n == 0 ? 32767 : (int)n + 1;
    buffer[0] = 0;
    SendMessageTimeoutW(c, WM_GETTEXT, cap, (LPARAM)buffer, SMTO_ABORTIFHUNG, 5000, &got);
    if (wcsstr(buffer, L"second edit")) {
        *(int*)found = 1;
        return FALSE;
    }
    return TRUE;
}

static BOOL CALLBACK visit(HWND w, LPARAM result) {
    wchar_t buffer[1024];
    if (mode == 1) {
        GetClassNameW(w, buffer, 1024);
        if (wcscmp(buffer, L"WispBenchFirst")) return TRUE;
    } else {
        const wchar_t* want = mode == 0 ? title : L"bench window";
        GetWindowTextW(w, buffer, 1024);
        if (wcsncmp(buffer, want, wcslen(want))) return TRUE;
        GetClassNameW(w, buffer, 1024);
        if (!wcscmp(buffer, L"Progman")) return TRUE;
        if (mode == 2) {
            DWORD_PTR answer;
            int found = 0;
            if (!SendMessageTimeoutW(w, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer)) return TRUE;
            EnumChildWindows(w, child_text, (LPARAM)&found);
            if (!found) return TRUE;
        }
    }
    *(int*)result = 1;
    return FALSE;
}

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    mode = !strcmp(argv[1], "class") ? 1 : !strcmp(argv[1], "text") ? 2 : 0;
    int n = atoi(argv[2]), found = 0;
    for (int i = 0; i < n; ++i) {
        int hit = 0;
        EnumWindows(visit, (LPARAM)&hit);
        found += hit;
    }
    printf("%d\n", found);
    return 0;
}
