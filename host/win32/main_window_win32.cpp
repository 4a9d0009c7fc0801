// The hidden main window: its class, creation and window procedure.
#include <windows.h>

#include "builtins/win32/tray/tray.h"
#include "engine/script_runner.h"
#include "host/host_platform.h"
#include "host/startup.h"

namespace wisp::host_platform {

namespace {
// Creates the hidden window that receives the program's messages, with a read-only edit control
// filling it. The window procedure and the functions here share the start-up state: creation needs
// instanceHandle filled beforehand and stores the window handles there, and the procedure acts
// only once mainWindow is set. Registered handlers see a message first, then the built-in cases,
// then the system default.
const wchar_t* const kMainClassName = reinterpret_cast<const wchar_t*>(kMainWindowClassName);

LRESULT CALLBACK main_window_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    StartupState& state = startup_state();
    // CreateWindowExW sends messages before it returns, while mainWindow is still 0; those get
    // default handling.
    if (state.mainWindow == 0 || HWND(state.mainWindow) != window) return DefWindowProcW(window, message, wParam, lParam);
    for (RunHost::MessageHandler handler : state.messageHandlers) {
        intptr_t result = 0;
        // The first handler that returns true settles the message, so later handlers and the cases
        // below don't see it.
        if (handler(message, wParam, lParam, result)) return result;
    }
    switch (message) {
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_SIZE:
            MoveWindow(HWND(state.mainEdit), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
            return 0;
        case WM_SETFOCUS:
            SetFocus(HWND(state.mainEdit));
            return 0;
        case WM_CLOSE:
            // Closing only raises a flag. Returning 0 keeps DefWindowProcW from destroying the
            // window at this point.
            state.exitRequested = true;
            return 0;
        case WM_QUERYENDSESSION:
            state.exitReason = (lParam & ENDSESSION_LOGOFF) ? EXIT_BY_LOGOFF : EXIT_BY_SHUTDOWN;
            state.exitRequested = false;
            // The exit sequence runs inside this message, before the system gets its answer from
            // DefWindowProcW below.
            main_runner().run_exit_sequence();
            break;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
}  // namespace

bool create_main_window() {
    StartupState& state = startup_state();
    HINSTANCE instance = HINSTANCE(state.instanceHandle);
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = main_window_proc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    // A class background given as a system colour must be the colour index plus one.
    windowClass.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kMainClassName;
    windowClass.hIconSm = windowClass.hIcon;
    // The atom is 0 when registration fails, for example because the class is already registered
    // in this process.
    state.mainClassAtom = RegisterClassExW(&windowClass);
    if (!state.mainClassAtom) return false;
    HWND window = CreateWindowExW(0, kMainClassName, kMainClassName, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                  300, 100, nullptr, nullptr, instance, nullptr);
    if (!window) return false;
    HWND edit = CreateWindowExW(0, L"EDIT", L"",
                                WS_CHILD | WS_VISIBLE | WS_BORDER | WS_HSCROLL | WS_VSCROLL | ES_MULTILINE |
                                    ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_READONLY,
                                0, 0, 0, 0, window, HMENU(1), instance, nullptr);
    // From here on the window procedure recognises the window, so both handles are in place before
    // ShowWindow sends anything.
    state.mainWindow = reinterpret_cast<uintptr_t>(window);
    state.mainEdit = reinterpret_cast<uintptr_t>(edit);
    // The first ShowWindow call of a process may use the show state its launcher passed instead of
    // the argument. The second call makes SW_HIDE take effect.
    ShowWindow(window, SW_HIDE);
    ShowWindow(window, SW_HIDE);
    return true;
}

void start_tray(ScriptRunner& runner, bool showIcon) { tray_start(runner, showIcon); }

void destroy_main_window() {
    StartupState& state = startup_state();
    // mainWindow is cleared after this call, not before: the procedure must still recognise the
    // window when WM_DESTROY arrives, or no quit message would be posted.
    if (state.mainWindow) DestroyWindow(HWND(state.mainWindow));
    state.mainWindow = 0;
}

}  // namespace wisp::host_platform
