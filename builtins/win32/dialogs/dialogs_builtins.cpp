// The dialogs group's installer and the helpers its files share.
#include "builtins/win32/dialogs/dialogs.h"

#include <commctrl.h>

namespace wisp {

namespace dialogs {

WString script_name(ScriptRunner& runner) { return runner.host->scriptFileName; }

HWND owner_argument(Args args, size_t i) {
    // A missing argument gives null, so the dialog then has no owner window.
    return argument_given(args, i) ? reinterpret_cast<HWND>(uintptr_t(args[i].to_handle())) : nullptr;
}

// The face name can only be read from a device context with the font selected in it, so the stock
// font goes into the screen's context for the query. The earlier object is put back before the
// context is released.
WString default_font_face() {
    win32::WindowDc screen(nullptr);
    HGDIOBJ old = SelectObject(screen.get(), GetStockObject(DEFAULT_GUI_FONT));
    wchar_t face[64] = {};
    GetTextFaceW(screen.get(), 64, face);
    SelectObject(screen.get(), old);
    return win32::from_wide(face);
}

// A negative height asks for a character height rather than a cell height. At 96 dots per inch, 10
// points give -(96 * 10) / 72 = -13. The caller owns the font and must delete it.
HFONT make_font(const WString& face, int32_t points, int32_t weight) {
    win32::WindowDc screen(nullptr);
    int height = -(GetDeviceCaps(screen.get(), LOGPIXELSY) * points) / 72;
    return CreateFontW(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                       PROOF_QUALITY, DEFAULT_PITCH, win32::wide(face));
}

NotificationState::NotificationState() {
    // The progress bar class has to be registered before a window of that class can be created.
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
    InitCommonControlsEx(&classes);
}

// Destroying the window destroys its children too, so their handles are only cleared. The font
// goes last, once no label uses it. Calling this with no window open is harmless.
void NotificationState::close_progress() {
    if (progressWindow) DestroyWindow(progressWindow);
    progressWindow = progressBar = progressMainLabel = progressSubLabel = nullptr;
    progressFont.reset();
}

// The font and the bitmap are freed after the window, because its controls draw with them but do
// not own them.
void NotificationState::close_splash() {
    if (splashWindow) DestroyWindow(splashWindow);
    splashWindow = nullptr;
    splashFont.reset();
    splashBitmap.reset();
}

void NotificationState::teardown(ScriptRunner&) {
    close_progress();
    close_splash();
    if (tooltipWindow) DestroyWindow(tooltipWindow);
    tooltipWindow = nullptr;
}

}  // namespace dialogs

void install_dialogs_builtins() {
    using namespace dialogs;
    static constexpr BuiltinBinding kBindings[] = {
        {BuiltinRole::dialog_message, dialog_message},
        {BuiltinRole::dialog_text_input, dialog_text_input},
        {BuiltinRole::progress_window_open, progress_window_open},
        {BuiltinRole::progress_window_update, progress_window_update},
        {BuiltinRole::progress_window_close, progress_window_close},
        {BuiltinRole::splash_image_show, splash_image_show},
        {BuiltinRole::splash_text_show, splash_text_show},
        {BuiltinRole::splash_close, splash_close},
        {BuiltinRole::tooltip_show, tooltip_show},
        {BuiltinRole::dialog_file_open, dialog_file_open},
        {BuiltinRole::dialog_file_save, dialog_file_save},
        {BuiltinRole::dialog_folder_choose, dialog_folder_choose},
    };
    install_builtins(BuiltinGroup::dialogs, kBindings);
}

}  // namespace wisp
