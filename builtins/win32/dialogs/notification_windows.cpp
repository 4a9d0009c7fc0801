// The progress window and the splash window (a text or a picture): disabled owned pop-ups
// that stay on screen while the script goes on.

#include "builtins/win32/dialogs/dialogs.h"

#include <commctrl.h>
#include <ole2.h>
#include <olectl.h>

namespace wisp::dialogs {

namespace {

constexpr DWORD kPopupStyle = WS_POPUP | WS_DISABLED | WS_CAPTION;  // 0x88C00000
// Client sizes in pixels; the frame is added in make_window.
constexpr int kProgressWidth = 300, kProgressHeight = 100;
constexpr int kSplashWidth = 500, kSplashHeight = 400;

NotificationState& notifications(ScriptRunner& runner) { return runner.slot<NotificationState>(); }

// A missing argument gives the value in absent. Callers mostly pass -1, so that leaving an
// argument out and giving -1 mean the same.
int32_t int_argument(Args args, size_t i, int32_t absent) { return i < args.size() ? args[i].to_int32() : absent; }

// Window styles from the options: caption (or border), topmost, disabled.
void window_styles(int32_t options, DWORD withoutCaption, DWORD& style, DWORD& extended) {
    // Without options the window has a caption, is topmost and is disabled. Bit 0x1 swaps in the
    // caller's whole style, so it has to come before the XOR that takes WS_DISABLED out. Options
    // 0x12, for example, give a captioned, enabled window that is not topmost.
    style = kPopupStyle;
    extended = WS_EX_TOPMOST;
    if (options == -1) return;
    if (options & 0x1) style = withoutCaption;
    if (options & 0x2) extended = 0;
    if (options & 0x10) style ^= WS_DISABLED;
}

// A pop-up of the main window's class with the given client size, owned by the main window.
HWND make_window(ScriptRunner& runner, const WString& title, int x, int y, int width, int height, DWORD style,
                 DWORD extended) {
    // The frame grows outwards from the client area, so left and top may turn negative; the outer
    // size is therefore taken as a difference. The position is that of the outer corner.
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, style, FALSE, extended);
    return CreateWindowExW(extended, win32::wide(kMainWindowClassName), win32::wide(title), style, x, y,
                           frame.right - frame.left, frame.bottom - frame.top,
                           reinterpret_cast<HWND>(runner.host->mainWindow), nullptr, GetModuleHandleW(nullptr), nullptr);
}

// The parent destroys the child along with itself, so the returned handle needs no clean-up of its
// own.
HWND make_child(HWND parent, const wchar_t* windowClass, DWORD style, DWORD extended, int x, int y, int w, int h,
                const WString& text) {
    return CreateWindowExW(extended, windowClass, win32::wide(text), style, x, y, w, h, parent, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// Reads the whole file into memory, lets OLE decode it through a stream, and returns a bitmap the
// caller must delete. Null stands for a failure at any step.
HBITMAP load_picture(const WString& path) {
    win32::ScopedFile file(CreateFileW(win32::wide(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return nullptr;
    DWORD size = GetFileSize(file.get(), nullptr);
    if (size == INVALID_FILE_SIZE || size == 0) return nullptr;
    // CreateStreamOnHGlobal needs movable memory, which has to be locked while the file is read
    // into it.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!memory) return nullptr;
    void* bytes = GlobalLock(memory);
    DWORD got = 0;
    // A short read counts as a failure, so a partial picture is never decoded.
    bool read = ReadFile(file.get(), bytes, size, &got, nullptr) && got == size;
    GlobalUnlock(memory);
    win32::ComPtr<IStream> stream;
    // TRUE hands the memory to the stream, which frees it on release. It is freed by hand only
    // when no stream took it over.
    if (!read || FAILED(CreateStreamOnHGlobal(memory, TRUE, stream.out()))) {
        GlobalFree(memory);
        return nullptr;
    }
    win32::ComPtr<IPicture> picture;
    if (FAILED(OleLoadPicture(stream.get(), LONG(size), FALSE, IID_IPicture, picture.out_void()))) return nullptr;
    OLE_HANDLE handle = 0;
    if (FAILED(picture->get_Handle(&handle))) return nullptr;
    // The picture object owns its bitmap and destroys it on release, so the caller gets a copy.
    // The zero sizes keep the original dimensions.
    return static_cast<HBITMAP>(CopyImage(reinterpret_cast<HANDLE>(uintptr_t(handle)), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

// Opens a splash window (the one before it goes first); null when it cannot be made.
HWND open_splash(ScriptRunner& runner, Args args, DWORD extraStyle, int& width, int& height) {
    NotificationState& state = notifications(runner);
    // Closing first keeps to one splash window at a time, and also frees the font and bitmap of
    // the last one.
    state.close_splash();
    width = int_argument(args, 2, -1) != -1 ? int_argument(args, 2, -1) : kSplashWidth;
    height = int_argument(args, 3, -1) != -1 ? int_argument(args, 3, -1) : kSplashHeight;
    RECT desktop{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    // Centred unless a position is given: on a desktop 1920 wide, a 500 wide splash starts at
    // (1920 - 500) / 2 = 710. Because -1 means absent, it cannot be used as a coordinate.
    int x = int_argument(args, 4, -1) != -1 ? int_argument(args, 4, -1) : (desktop.right - width) / 2;
    int y = int_argument(args, 5, -1) != -1 ? int_argument(args, 5, -1) : (desktop.bottom - height) / 2;
    DWORD style, extended;
    window_styles(int_argument(args, 6, -1), 0x88800000, style, extended);
    state.splashWindow = make_window(runner, args[0].text(), x, y, width, height, style | extraStyle, extended);
    if (state.splashWindow) {
        // The requested size is replaced by the client area the window really got, and the callers
        // lay out their controls by that.
        RECT client{};
        GetClientRect(state.splashWindow, &client);
        width = client.right;
        height = client.bottom;
    }
    return state.splashWindow;
}

}  // namespace

int32_t progress_window_open(ScriptRunner& runner, Args args, Variant&) {
    NotificationState& state = notifications(runner);
    state.close_progress();
    DWORD style, extended;
    window_styles(int_argument(args, 5, -1), 0x88000000, style, extended);
    // The work area leaves out the taskbar, so the default position is centred in the space that
    // remains.
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    int x = int_argument(args, 3, -1), y = int_argument(args, 4, -1);
    if (x == -1) x = (work.right - kProgressWidth) / 2;
    if (y == -1) y = (work.bottom - kProgressHeight) / 2;
    HWND window = make_window(runner, args[0].text(), x, y, kProgressWidth, kProgressHeight, style, extended);
    // The earlier window is gone by now, so after a failure the state holds no progress window and
    // later updates do nothing.
    if (!window) return kBuiltinDone;
    state.progressWindow = window;
    const int cw = kProgressWidth;
    // The label does not own its font; the state keeps it until close_progress has destroyed the
    // window.
    state.progressFont.reset(make_font(default_font_face(), 10, 600));
    // The label starts at 300 - 281 = 19, nearly in line with the bar at (300 - 260) / 2 = 20. It
    // is wider than the window, which clips it, so changed text needs no new layout.
    state.progressMainLabel = make_child(window, L"STATIC", WS_CHILD | WS_VISIBLE, 0, cw - 281, 4, 1280, 24, args[1].text());
    SendMessageW(state.progressMainLabel, WM_SETFONT, WPARAM(state.progressFont.get()), TRUE);
    state.progressBar = make_child(window, PROGRESS_CLASSW, WS_CHILD | WS_VISIBLE | PBS_SMOOTH, WS_EX_CLIENTEDGE,
                                   (cw - 260) / 2, 30, 260, 20, WString());
    // With a range of 0 to 100, the percentage is used as the bar position unchanged.
    SendMessageW(state.progressBar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    SendMessageW(state.progressBar, PBM_SETSTEP, 1, 0);
    state.progressSubLabel = make_child(window, L"STATIC", WS_CHILD | WS_VISIBLE, 0, cw - 280, 55, 1280, 50,
                                        args.size() > 2 ? args[2].text() : WString());
    // A stock font must not be deleted, so it is not stored in the state.
    SendMessageW(state.progressSubLabel, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    // Shown without activation, so the keyboard focus stays where the user has it.
    ShowWindow(window, SW_SHOWNOACTIVATE);
    return kBuiltinDone;
}

int32_t progress_window_update(ScriptRunner& runner, Args args, Variant&) {
    NotificationState& state = notifications(runner);
    if (!state.progressWindow) return kBuiltinDone;
    int32_t percent = args[0].to_int32();
    // A value outside 0 to 100 leaves the bar alone, so a script can change only the texts.
    if (percent >= 0 && percent <= 100) SendMessageW(state.progressBar, PBM_SETPOS, WPARAM(percent), 0);
    // Here the second argument is the sub label and the third the main one, the reverse of
    // progress_window_open. An empty sub text keeps the old one, while an empty main text clears
    // its label.
    if (args.size() > 1 && !args[1].text().empty()) SetWindowTextW(state.progressSubLabel, win32::wide(args[1].text()));
    if (args.size() > 2) SetWindowTextW(state.progressMainLabel, win32::wide(args[2].text()));
    return kBuiltinDone;
}

int32_t progress_window_close(ScriptRunner& runner, Args, Variant&) {
    notifications(runner).close_progress();
    return kBuiltinDone;
}

int32_t splash_text_show(ScriptRunner& runner, Args args, Variant& result) {
    int32_t options = int_argument(args, 6, -1);
    DWORD align = SS_CENTER;
    if (options != -1) {
        // Bit 0x8 aligns right and 0x4 left; both together, or neither, centre the text.
        if (options & 0x8) align = SS_RIGHT;
        if (options & 0x4) align = (options & 0x8) ? SS_CENTER : SS_LEFT;
    }
    int cw, ch;
    // Sets cw and ch to the client size, so they may be read only after this call.
    HWND window = open_splash(runner, args, 0, cw, ch);
    if (!window) return kBuiltinDone;
    NotificationState& state = notifications(runner);
    WString text = args[1].text();
    // An 11 pixel margin on every side: a client width of 500 leaves 478 for the label.
    HWND label = make_child(window, L"STATIC", WS_CHILD | WS_VISIBLE | align, 0, 11, 11, cw - 22, ch - 22, text);
    WString face = args.size() > 7 && !args[7].text().empty() ? args[7].text() : default_font_face();
    // Sizes of 5 or less fall back to 12 points, and weights outside 0 to 1000 to 400.
    int32_t size = int_argument(args, 8, 0) > 5 ? int_argument(args, 8, 0) : 12;
    int32_t weight = int_argument(args, 9, -1) >= 0 && int_argument(args, 9, -1) <= 1000 ? int_argument(args, 9, -1) : 400;
    state.splashFont.reset(make_font(face, size, weight));
    SendMessageW(label, WM_SETFONT, WPARAM(state.splashFont.get()), TRUE);
    // Bit 0x20 centres the text vertically. A new context does not carry the label's font, so it
    // is selected before measuring.
    if (options != -1 && (options & 0x20)) {
        win32::WindowDc dc(label);
        HGDIOBJ old = SelectObject(dc.get(), state.splashFont.get());
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc.get(), &metrics);
        SelectObject(dc.get(), old);
        int lines = 1;
        for (int32_t k = 0; k < text.length(); ++k) lines += text[k] == u'\n';
        int height = lines * metrics.tmHeight;
        // Two lines of 16 pixels in a client height of 400 give (400 - 32 - 22) / 2 + 11 = 184,
        // which leaves 184 pixels above and below.
        MoveWindow(label, 11, (ch - height - 22) / 2 + 11, cw - 22, height, TRUE);
    }
    ShowWindow(window, SW_SHOWNOACTIVATE);
    // Window handles have only 32 significant bits, even in a 64-bit process, so the cast loses
    // nothing.
    result.set_handle(uint32_t(reinterpret_cast<uintptr_t>(window)));
    return kBuiltinDone;
}

int32_t splash_image_show(ScriptRunner& runner, Args args, Variant&) {
    int cw, ch;
    HWND window = open_splash(runner, args, 0, cw, ch);
    if (!window) return kBuiltinDone;
    HWND picture = make_child(window, L"STATIC", WS_CHILD | WS_VISIBLE | SS_BITMAP, 0, 0, 0, cw, ch, WString());
    HBITMAP bitmap = load_picture(args[1].text());
    if (!bitmap) return kBuiltinDone;  // the window stays, hidden
    NotificationState& state = notifications(runner);
    // The control only borrows the bitmap. The state owns it and frees it in close_splash, after
    // the window.
    state.splashBitmap.reset(bitmap);
    SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, LPARAM(bitmap));
    // A bitmap control takes on the size of its picture when one is set, so the client size is
    // restored here.
    SetWindowPos(picture, nullptr, 0, 0, cw, ch, SWP_NOZORDER | SWP_FRAMECHANGED);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    return kBuiltinDone;
}

int32_t splash_close(ScriptRunner& runner, Args, Variant&) {
    notifications(runner).close_splash();
    return kBuiltinDone;
}

}  // namespace wisp::dialogs
