/* A test program with windows to find and controls to drive.
 *
 *   testwin [-t TITLE] [-c CLASS] [-n COUNT] [-r REPEAT] [-k] [-l SECONDS]
 *
 * -t  title of the window (with -n > 1: "TITLE 001", "TITLE 002", ...); -r repeats it
 * -c  window class (default WispTestWindow); -f another class for the first window
 * -k  the first window gets one control of each kind (ids 101 to 111, below)
 * -l  the program ends itself after this many seconds (default 60)
 * Menu commands and the button set the window title to "picked ID" and "clicked".
 */
#include <windows.h>
#include <commctrl.h>
#include <stdlib.h>
#include <wchar.h>

/* Opens top-level windows that other programs can find and drive, and shows many of the commands
   it receives by changing the window title. wmain reads the switches, registers the classes,
   creates the windows and runs the message loop; the first window can also get a menu and child
   controls. window_proc serves all of these windows, so they share saved_focus and windows_open.
   The loop ends when the last window is destroyed or the lifetime timer fires. */
static HWND saved_focus = NULL;  /* the child that gets the focus back when the window is activated */
static const wchar_t* items[] = {L"alpha", L"beta", L"gamma"};

static void add_controls(HWND w, HINSTANCE inst) {
    DWORD child = WS_CHILD | WS_VISIBLE;
    /* For a child window the menu argument carries the control id, which comes back in the low
       word of WM_COMMAND. */
    HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"Edit", L"first edit", child | ES_MULTILINE | ES_AUTOVSCROLL,
                                10, 10, 200, 40, w, (HMENU)101, inst, NULL);
    CreateWindowExW(WS_EX_CLIENTEDGE, L"Edit", L"second edit", child, 220, 10, 150, 24, w, (HMENU)102, inst, NULL);
    CreateWindowExW(0, L"Button", L"Push", child | BS_PUSHBUTTON, 10, 60, 80, 24, w, (HMENU)103, inst, NULL);
    CreateWindowExW(0, L"Button", L"Tick", child | BS_AUTOCHECKBOX, 100, 60, 80, 24, w, (HMENU)104, inst, NULL);
    /* Without LBS_NOTIFY the list box would send no selection messages, and window_proc would have
       none to show in the title. */
    HWND list = CreateWindowExW(WS_EX_CLIENTEDGE, L"ListBox", NULL, child | LBS_NOTIFY, 10, 90, 120, 70, w,
                                (HMENU)105, inst, NULL);
    HWND combo = CreateWindowExW(0, L"ComboBox", NULL, child | CBS_DROPDOWNLIST, 140, 90, 120, 120, w,
                                 (HMENU)106, inst, NULL);
    for (int i = 0; i < 3; ++i) {
        SendMessageW(list, LB_ADDSTRING, 0, (LPARAM)items[i]);
        SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)items[i]);
    }
    HWND tabs = CreateWindowExW(0, WC_TABCONTROLW, NULL, child, 270, 90, 200, 60, w, (HMENU)107, inst, NULL);
    const wchar_t* tabNames[] = {L"One", L"Two", L"Three"};
    for (int i = 0; i < 3; ++i) {
        TCITEMW t = {0};
        t.mask = TCIF_TEXT;
        t.pszText = (wchar_t*)tabNames[i];
        SendMessageW(tabs, TCM_INSERTITEMW, i, (LPARAM)&t);
    }
    HWND lv = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, NULL, child | LVS_REPORT, 10, 170, 220, 100, w,
                              (HMENU)108, inst, NULL);
    const wchar_t* columns[] = {L"Name", L"Size"};
    for (int i = 0; i < 2; ++i) {
        LVCOLUMNW c = {0};
        c.mask = LVCF_TEXT | LVCF_WIDTH;
        c.cx = 100;
        c.pszText = (wchar_t*)columns[i];
        SendMessageW(lv, LVM_INSERTCOLUMNW, i, (LPARAM)&c);
    }
    const wchar_t* sizes[] = {L"1", L"22", L"333"};
    for (int i = 0; i < 3; ++i) {
        LVITEMW it = {0};
        it.mask = LVIF_TEXT;
        it.iItem = i;
        it.pszText = (wchar_t*)items[i];
        /* LVM_INSERTITEMW takes the row from iItem, while LVM_SETITEMTEXTW takes it from wParam
           and the column from iSubItem; i = 1 gives the row "beta", "22". */
        SendMessageW(lv, LVM_INSERTITEMW, 0, (LPARAM)&it);
        it.iSubItem = 1;
        it.pszText = (wchar_t*)sizes[i];
        SendMessageW(lv, LVM_SETITEMTEXTW, i, (LPARAM)&it);
    }
    HWND tv = CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, NULL,
                              child | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_CHECKBOXES, 240, 170, 220,
                              120, w, (HMENU)109, inst, NULL);
    /* One struct serves all the inserts, so only parent and text change between them. The tree
       becomes Root with Child A (holding Leaf) and Child|B, then Second root beside Root. */
    TVINSERTSTRUCTW ins = {0};
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT;
    ins.hParent = TVI_ROOT;
    ins.item.pszText = L"Root";
    HTREEITEM root = (HTREEITEM)SendMessageW(tv, TVM_INSERTITEMW, 0, (LPARAM)&ins);
    ins.hParent = root;
    ins.item.pszText = L"Child A";
    HTREEITEM a = (HTREEITEM)SendMessageW(tv, TVM_INSERTITEMW, 0, (LPARAM)&ins);
    ins.item.pszText = L"Child|B";
    SendMessageW(tv, TVM_INSERTITEMW, 0, (LPARAM)&ins);
    ins.hParent = a;
    ins.item.pszText = L"Leaf";
    SendMessageW(tv, TVM_INSERTITEMW, 0, (LPARAM)&ins);
    ins.hParent = TVI_ROOT;
    ins.item.pszText = L"Second root";
    SendMessageW(tv, TVM_INSERTITEMW, 0, (LPARAM)&ins);
    HWND status = CreateWindowExW(0, STATUSCLASSNAMEW, L"Ready", child, 0, 0, 0, 0, w, (HMENU)110, inst, NULL);
    /* These are right edges, not widths: the first part ends at 100 and -1 stretches the second to
       the border. */
    int parts[] = {100, -1};
    SendMessageW(status, SB_SETPARTS, 2, (LPARAM)parts);
    SendMessageW(status, SB_SETTEXTW, 0, (LPARAM)L"Ready");
    SendMessageW(status, SB_SETTEXTW, 1, (LPARAM)L"Part two");
    /* Created without WS_VISIBLE, so the control exists and has text but stays hidden. */
    CreateWindowExW(0, L"Static", L"secret words", WS_CHILD, 10, 300, 100, 20, w, (HMENU)111, inst, NULL);
    /* Set before wmain shows the window, so the first activation already puts the focus in this
       edit. */
    saved_focus = edit;
}

/* Each popup is attached through MF_POPUP, which makes the bar its owner, and the window destroys
   the bar along with itself. Ids must stay within 200 to 299 to reach the "picked" branch of
   window_proc; E&xit, too, only sets the title, to "picked 202". */
static HMENU make_menu(void) {
    HMENU bar = CreateMenu(), file = CreatePopupMenu(), edit = CreatePopupMenu(), sub = CreatePopupMenu();
    AppendMenuW(file, MF_STRING, 201, L"&Open");
    AppendMenuW(file, MF_STRING, 202, L"E&xit");
    AppendMenuW(sub, MF_STRING, 203, L"&Deep");
    AppendMenuW(edit, MF_POPUP, (UINT_PTR)sub, L"&Sub");
    AppendMenuW(bar, MF_POPUP, (UINT_PTR)file, L"&File");
    AppendMenuW(bar, MF_POPUP, (UINT_PTR)edit, L"&Edit");
    return bar;
}

static int windows_open = 0;

static LRESULT CALLBACK window_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    wchar_t title[64];
    switch (msg) {
    case WM_COMMAND:
        if (LOWORD(wp) >= 200 && LOWORD(wp) < 300) {
            swprintf(title, 64, L"picked %u", (unsigned)LOWORD(wp));
            SetWindowTextW(w, title);
        } else if (LOWORD(wp) == 103 && HIWORD(wp) == BN_CLICKED) {
            SetWindowTextW(w, L"clicked");
        } else if (LOWORD(wp) == 105 || LOWORD(wp) == 106) {
            /* The high word is the notification code, so a new selection in the list box
               (LBN_SELCHANGE, 1) gives "notified 105 1". */
            swprintf(title, 64, L"notified %u %u", (unsigned)LOWORD(wp), (unsigned)HIWORD(wp));
            SetWindowTextW(w, title);
        } else if (LOWORD(wp) == 999) {
            SetWindowTextW(w, L"command 999");
        }
        return 0;
    case WM_ACTIVATE:
        /* Remembers the focused child while the window is being deactivated. The break matters:
           DefWindowProcW must still see WM_ACTIVATE, because on activation it sets the focus to
           the window, which leads to WM_SETFOCUS below. */
        if (LOWORD(wp) == WA_INACTIVE && GetFocus() && IsChild(w, GetFocus())) saved_focus = GetFocus();
        break;
    case WM_SETFOCUS:
        /* saved_focus is shared, so IsChild stops a window from passing the focus to another
           window's control. */
        if (saved_focus && IsChild(w, saved_focus)) SetFocus(saved_focus);
        return 0;
    case WM_DESTROY:
        if (--windows_open == 0) PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

int wmain(int argc, wchar_t** argv) {
    const wchar_t* title = L"testwin";
    const wchar_t* cls = L"WispTestWindow";
    const wchar_t* firstClass = NULL;
    int count = 1, repeat = 1, controls = 0, lifetime = 60;
    /* A switch that needs a value is ignored when it comes last, as are unknown words; ++i steps
       over the value that was used. */
    for (int i = 1; i < argc; ++i) {
        if (!wcscmp(argv[i], L"-k")) controls = 1;
        else if (i + 1 < argc && !wcscmp(argv[i], L"-t")) title = argv[++i];
        else if (i + 1 < argc && !wcscmp(argv[i], L"-c")) cls = argv[++i];
        else if (i + 1 < argc && !wcscmp(argv[i], L"-f")) firstClass = argv[++i];
        else if (i + 1 < argc && !wcscmp(argv[i], L"-n")) count = _wtoi(argv[++i]);
        else if (i + 1 < argc && !wcscmp(argv[i], L"-r")) repeat = _wtoi(argv[++i]);
        else if (i + 1 < argc && !wcscmp(argv[i], L"-l")) lifetime = _wtoi(argv[++i]);
    }
    /* The tab, list view, tree view and status bar classes must be registered before add_controls
       creates them. */
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&icc);
    HINSTANCE inst = GetModuleHandleW(NULL);
    WNDCLASSW wc = {0};
    wc.lpfnWndProc = window_proc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = cls;
    RegisterClassW(&wc);
    if (firstClass) {
        wc.lpszClassName = firstClass;
        RegisterClassW(&wc);
    }
    size_t len = wcslen(title);
    /* calloc zeroes the buffer, so the first wcscat finds an empty string. The title "ab" repeated
       3 times needs 6 characters and a null, and 22 are allocated; name has 16 more, for the
       number. */
    wchar_t* full = calloc(len * (size_t)repeat + 16, sizeof(wchar_t));
    for (int r = 0; r < repeat; ++r) wcscat(full, title);
    wchar_t* name = calloc(len * (size_t)repeat + 32, sizeof(wchar_t));
    for (int i = 0; i < count; ++i) {
        if (count > 1) swprintf(name, len * (size_t)repeat + 32, L"%ls %03d", full, i + 1);
        else wcscpy(name, full);
        /* Windows step 4 pixels down and right and start over after 20: i = 19 lands at 116, i =
           20 at 40 again. */
        HWND w = CreateWindowExW(0, (i == 0 && firstClass) ? firstClass : cls, name, WS_OVERLAPPEDWINDOW, 40 + (i % 20) * 4, 40 + (i % 20) * 4, 500, 360,
                                 NULL, (i == 0 && controls) ? make_menu() : NULL, inst, NULL);
        if (i == 0 && controls) add_controls(w, inst);
        ShowWindow(w, SW_SHOWNORMAL);
        ++windows_open;
    }
    /* Without a window, the timer's messages arrive with a NULL hwnd, which is how the loop tells
       them from timers that belong to controls. A lifetime of 60 becomes 60000 ms. */
    SetTimer(NULL, 0, (UINT)lifetime * 1000, NULL);
    MSG m;
    /* WM_QUIT makes GetMessageW return 0 and an error returns -1; both end the loop. */
    while (GetMessageW(&m, NULL, 0, 0) > 0) {
        if (m.message == WM_TIMER && m.hwnd == NULL) break;
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    return 0;
}
