/* A target for keyboard, mouse and pixel tests: runs a command while notepad or a window of
   its own is in front, then reports what arrived.

   input-target.exe MODE [caps] [swap] -- COMMAND_LINE...

   MODE notepad: starts notepad.exe and brings it to the front; afterwards prints
       "edit: TEXT" (the Edit control's text, written as for chars below).
   MODE window: a 400x300 popup window at (100, 100), painted in known colours:
       background RGB(32, 64, 96); red (255, 0, 0) at client x 0..199, y 0..49;
       green (0, 255, 0) squares at x 50..59, y 100..109 and at x 300..309, y 200..209.
       Its cursor is the text-insertion cursor. Afterwards prints one line per message
       received, in order: "char XXXX" (hex), "down VK" / "up VK" (hex, "sys" added for the
       system variants), "LBUTTON down X,Y" and the like in client coordinates,
       "wheel DELTA".
   MODE chars: the same window, reporting only the characters it received, as one line
       "typed: TEXT" (UTF-8; CR and LF as \r and \n, other control characters as \xHH,
       a lone surrogate as \uXXXX).
   MODE none: runs the command only (the report lines below still follow).
   caps: Caps Lock is switched on before the command runs.
   swap: the user's button-swap setting in the registry reads 1 while the command runs (the
       system itself is not told, so window messages still name the buttons injected).

   Then, for every mode: "held: ..." (the modifiers the system reports down, or "none") and
   "caps: on|off". Everything is put back: modifiers and buttons released, Caps Lock off,
   buttons unswapped, notepad ended. The exit code is the command's. */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static char events[65536];
static volatile size_t eventsLength;
static HANDLE ready;
static HWND window;

static void out(const char* text) {
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, (DWORD)strlen(text), &written, NULL);
}

static wchar_t typed[8192];
static size_t typedLength;

static void record(const char* format, int a, int b) {
    char line[64];
    int n = snprintf(line, sizeof line, format, a, b);
    if (n > 0 && eventsLength + (size_t)n + 1 < sizeof events) {
        memcpy(events + eventsLength, line, (size_t)n);
        eventsLength += (size_t)n;
        events[eventsLength++] = '\n';
    }
}

static void paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    struct { RECT r; COLORREF c; } parts[] = {
        {{0, 0, 400, 300}, RGB(32, 64, 96)},
        {{0, 0, 200, 50}, RGB(255, 0, 0)},
        {{50, 100, 60, 110}, RGB(0, 255, 0)},
        {{300, 200, 310, 210}, RGB(0, 255, 0)},
    };
    for (size_t i = 0; i < sizeof parts / sizeof *parts; ++i) {
        HBRUSH brush = CreateSolidBrush(parts[i].c);
        FillRect(dc, &parts[i].r, brush);
        DeleteObject(brush);
    }
    EndPaint(hwnd, &ps);
}

static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    static const struct { UINT message; const char* format; } buttons[] = {
        {WM_LBUTTONDOWN, "LBUTTON down %d,%d"}, {WM_LBUTTONUP, "LBUTTON up %d,%d"},
        {WM_RBUTTONDOWN, "RBUTTON down %d,%d"}, {WM_RBUTTONUP, "RBUTTON up %d,%d"},
        {WM_MBUTTONDOWN, "MBUTTON down %d,%d"}, {WM_MBUTTONUP, "MBUTTON up %d,%d"},
        {WM_LBUTTONDBLCLK, "LBUTTON double %d,%d"}, {WM_RBUTTONDBLCLK, "RBUTTON double %d,%d"},
    };
    for (size_t i = 0; i < sizeof buttons / sizeof *buttons; ++i)
        if (message == buttons[i].message) {
            record(buttons[i].format, (short)LOWORD(lParam), (short)HIWORD(lParam));
            return 0;
        }
    switch (message) {
        case WM_PAINT: paint(hwnd); return 0;
        case WM_CHAR:
            if (typedLength + 1 < sizeof typed / sizeof *typed) typed[typedLength++] = (wchar_t)wParam;
            record("char %04X", (int)wParam, 0);
            return 0;
        case WM_KEYDOWN: record("down %02X", (int)wParam, 0); return 0;
        case WM_KEYUP: record("up %02X", (int)wParam, 0); return 0;
        case WM_SYSKEYDOWN: record("sysdown %02X", (int)wParam, 0); return 0;
        case WM_SYSKEYUP: record("sysup %02X", (int)wParam, 0); return 0;
        case WM_SYSCHAR: record("syschar %04X", (int)wParam, 0); return 0;
        case WM_MOUSEWHEEL: record("wheel %d", (short)HIWORD(wParam), 0); return 0;
        case WM_APP: return GetKeyState(VK_CAPITAL) & 1; /* the toggle as the focus thread sees it */
        case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

static DWORD WINAPI window_thread(LPVOID unused) {
    (void)unused;
    WNDCLASSW wc = {0};
    wc.lpfnWndProc = window_proc;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.hCursor = LoadCursorW(NULL, IDC_IBEAM);
    wc.lpszClassName = L"WispInputTarget";
    wc.style = CS_DBLCLKS;
    RegisterClassW(&wc);
    window = CreateWindowExW(0, wc.lpszClassName, L"Wisp input target", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300,
                             NULL, NULL, wc.hInstance, NULL);
    UpdateWindow(window);
    SetEvent(ready);
    MSG msg;
    while (GetMessageW(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}

static HWND notepadWindow;
static BOOL CALLBACK find_notepad(HWND hwnd, LPARAM processId) {
    DWORD pid;
    wchar_t cls[32];
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == (DWORD)processId && GetClassNameW(hwnd, cls, 32) && !wcscmp(cls, L"Notepad")) {
        notepadWindow = hwnd;
        return FALSE;
    }
    return TRUE;
}

static void bring_to_front(HWND hwnd) {
    for (int i = 0; i < 100 && GetForegroundWindow() != hwnd; ++i) {
        SetForegroundWindow(hwnd);
        Sleep(20);
    }
}

static void key(WORD vk, DWORD flags) {
    INPUT input = {0};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = (WORD)MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    input.ki.dwFlags = flags;
    SendInput(1, &input, sizeof input);
}

static void set_button_swap(const wchar_t* value) {
    HKEY mouse;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Mouse", 0, NULL, 0, KEY_SET_VALUE, NULL, &mouse, NULL))
        return;
    RegSetValueExW(mouse, L"SwapMouseButtons", 0, REG_SZ, (const BYTE*)value, (DWORD)(wcslen(value) + 1) * 2);
    RegCloseKey(mouse);
}

/* Waits until the target has handled what was sent: its text or its record unchanged for a
   second (an edit control with a long line can lag well behind), at most a minute. */
static void settle(HWND edit) {
    size_t last = (size_t)-1;
    for (int quiet = 0, i = 0; quiet < 20 && i < 1200; ++i) {
        size_t now = edit ? (size_t)SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0) : eventsLength;
        quiet = now == last ? quiet + 1 : 0;
        last = now;
        Sleep(50);
    }
}

/* Writes PREFIX TEXT as one UTF-8 line; CR and LF as \r and \n, other control characters as
   \xHH, a lone surrogate as \uXXXX. */
static void print_text(const char* prefix, const wchar_t* text, int length) {
    char* utf8 = calloc((size_t)length * 6 + strlen(prefix) + 16, 1);
    char* p = utf8 + sprintf(utf8, "%s", prefix);
    for (int i = 0; i < length; ++i) {
        if (text[i] < 0x20) {
            p += sprintf(p, text[i] == L'\r' ? "\\r" : text[i] == L'\n' ? "\\n" : "\\x%02X", text[i]);
            continue;
        }
        int high = text[i] >= 0xD800 && text[i] < 0xDC00, low = text[i] >= 0xDC00 && text[i] < 0xE000;
        int units = high && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000 ? 2 : 1;
        if ((high || low) && units == 1) p += sprintf(p, "\\u%04X", text[i]);
        else p += WideCharToMultiByte(CP_UTF8, 0, text + i, units, p, 8, NULL, NULL);
        i += units - 1;
    }
    strcpy(p, "\n");
    out(utf8);
    free(utf8);
}

static void print_edit_text(HWND edit) {
    int length = (int)SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0);
    wchar_t* text = calloc((size_t)length + 1, sizeof *text);
    SendMessageW(edit, WM_GETTEXT, (WPARAM)length + 1, (LPARAM)text);
    print_text("edit: ", text, length);
    free(text);
}

/* Caps Lock as the target sees it: our window's thread tells; in notepad a typed probe letter
   shows it; otherwise the toggle is read with this thread attached to the foreground's input. */
static int caps_state(HWND edit) {
    if (window) return (int)SendMessageW(window, WM_APP, 0, 0);
    if (edit) {
        key('Q', 0);
        key('Q', KEYEVENTF_KEYUP);
        int length = 0;
        wchar_t last = 0;
        for (int i = 0; i < 100 && !last; ++i) {
            Sleep(20);
            length = (int)SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0);
            wchar_t* text = calloc((size_t)length + 1, sizeof *text);
            SendMessageW(edit, WM_GETTEXT, (WPARAM)length + 1, (LPARAM)text);
            if (length && (text[length - 1] == L'q' || text[length - 1] == L'Q')) last = text[length - 1];
            free(text);
        }
        return last == L'Q';
    }
    HWND front = GetForegroundWindow();
    DWORD frontThread = front ? GetWindowThreadProcessId(front, NULL) : 0;
    BOOL attached = frontThread && frontThread != GetCurrentThreadId() &&
                    AttachThreadInput(GetCurrentThreadId(), frontThread, TRUE);
    int caps = GetKeyState(VK_CAPITAL) & 1;
    if (attached) AttachThreadInput(GetCurrentThreadId(), frontThread, FALSE);
    return caps;
}

static void report_and_restore(int caps) {
    static const struct { int vk; const char* name; } modifiers[] = {
        {VK_LSHIFT, "lshift"}, {VK_RSHIFT, "rshift"}, {VK_LCONTROL, "lctrl"}, {VK_RCONTROL, "rctrl"},
        {VK_LMENU, "lalt"}, {VK_RMENU, "ralt"}, {VK_LWIN, "lwin"}, {VK_RWIN, "rwin"},
        {VK_LBUTTON, "lbutton"}, {VK_RBUTTON, "rbutton"}, {VK_MBUTTON, "mbutton"},
    };
    char line[256] = "held:";
    int any = 0;
    for (size_t i = 0; i < sizeof modifiers / sizeof *modifiers; ++i)
        if (GetAsyncKeyState(modifiers[i].vk) & 0x8000) {
            strcat(line, " ");
            strcat(line, modifiers[i].name);
            any = 1;
            if (modifiers[i].vk >= VK_LSHIFT) key((WORD)modifiers[i].vk, KEYEVENTF_KEYUP);
        }
    strcat(line, any ? "\n" : " none\n");
    out(line);
    /* Buttons are released where they are. */
    static const struct { int vk; DWORD up; } buttons[] = {
        {VK_LBUTTON, MOUSEEVENTF_LEFTUP}, {VK_RBUTTON, MOUSEEVENTF_RIGHTUP}, {VK_MBUTTON, MOUSEEVENTF_MIDDLEUP}};
    for (size_t i = 0; i < 3; ++i)
        if (GetAsyncKeyState(buttons[i].vk) & 0x8000) mouse_event(buttons[i].up, 0, 0, 0, 0);
    out(caps ? "caps: on\n" : "caps: off\n");
    if (caps) {
        key(VK_CAPITAL, 0);
        key(VK_CAPITAL, KEYEVENTF_KEYUP);
    }
}

int wmain(int argc, wchar_t** argv) {
    const wchar_t* command = wcsstr(GetCommandLineW(), L" -- ");
    if (argc < 3 || !command) {
        fputs("usage: input-target MODE [caps] [swap] -- COMMAND_LINE...\n", stderr);
        return 2;
    }
    command += 4;
    int notepad = !wcscmp(argv[1], L"notepad"), chars = !wcscmp(argv[1], L"chars");
    int own = chars || !wcscmp(argv[1], L"window");
    int caps = 0, swap = 0;
    for (int i = 2; i < argc && wcscmp(argv[i], L"--"); ++i) {
        caps |= !wcscmp(argv[i], L"caps");
        swap |= !wcscmp(argv[i], L"swap");
    }

    PROCESS_INFORMATION notepadProcess = {0};
    HWND edit = NULL;
    if (notepad) {
        STARTUPINFOW si;
        ZeroMemory(&si, sizeof si);
        si.cb = sizeof si;
        wchar_t line[] = L"notepad.exe";
        if (!CreateProcessW(NULL, line, NULL, NULL, FALSE, 0, NULL, NULL, &si, &notepadProcess)) return 2;
        WaitForInputIdle(notepadProcess.hProcess, 10000);
        for (int i = 0; i < 200 && !notepadWindow; ++i) {
            EnumWindows(find_notepad, (LPARAM)notepadProcess.dwProcessId);
            if (!notepadWindow) Sleep(20);
        }
        if (!notepadWindow) return 2;
        edit = FindWindowExW(notepadWindow, NULL, L"Edit", NULL);
        bring_to_front(notepadWindow);
    } else if (own) {
        ready = CreateEventW(NULL, TRUE, FALSE, NULL);
        CreateThread(NULL, 0, window_thread, NULL, 0, NULL);
        WaitForSingleObject(ready, 10000);
        bring_to_front(window);
    }
    if (caps) {
        key(VK_CAPITAL, 0);
        key(VK_CAPITAL, KEYEVENTF_KEYUP);
    }
    if (swap) set_button_swap(L"1");

    size_t length = wcslen(command) + 1;
    wchar_t* commandLine = malloc(length * sizeof *commandLine);
    memcpy(commandLine, command, length * sizeof *commandLine);
    STARTUPINFOW si;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi;
    if (!CreateProcessW(NULL, commandLine, NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi)) return 2;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 2;
    GetExitCodeProcess(pi.hProcess, &code);
    settle(edit);

    if (swap) set_button_swap(L"0");
    if (notepad) {
        print_edit_text(edit);
    } else if (own) {
        SendMessageW(window, WM_NULL, 0, 0); /* everything posted before is handled */
        events[eventsLength] = 0;
        if (chars) print_text("typed: ", typed, (int)typedLength);
        else out(events);
    }
    report_and_restore(caps_state(edit));
    if (notepad) TerminateProcess(notepadProcess.hProcess, 0);
    if (own) PostMessageW(window, WM_CLOSE, 0, 0);
    return (int)code;
}
