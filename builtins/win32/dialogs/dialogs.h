// The dialogs family: its handlers, the notification windows it keeps, and what its files share.
#pragma once

#include <windows.h>

#include "builtins/api.h"
#include "platform/win32/win32_raii.h"

namespace wisp::dialogs {

// The windows that stay on screen while the script goes on: at most one of each.
struct NotificationState : RunnerSlot {
    NotificationState();  // registers the common-control classes the windows use
    HWND progressWindow = nullptr;
    HWND progressBar = nullptr;
    HWND progressMainLabel = nullptr;
    HWND progressSubLabel = nullptr;
    win32::GdiObject progressFont;
    HWND splashWindow = nullptr;
    win32::GdiObject splashFont;
    win32::GdiObject splashBitmap;
    HWND tooltipWindow = nullptr;

    void close_progress();
    void close_splash();
    void teardown(ScriptRunner&) override;
};

// The script file's name, the title a default keyword stands for.
WString script_name(ScriptRunner& runner);
// An optional window argument: the owner of a dialog.
HWND owner_argument(Args args, size_t i);
// The face of the default GUI font (read from a display context), and a font of it.
WString default_font_face();
HFONT make_font(const WString& face, int32_t points, int32_t weight);

int32_t dialog_message(ScriptRunner& runner, Args args, Variant& result);
int32_t dialog_text_input(ScriptRunner& runner, Args args, Variant& result);
int32_t progress_window_open(ScriptRunner& runner, Args args, Variant& result);
int32_t progress_window_update(ScriptRunner& runner, Args args, Variant& result);
int32_t progress_window_close(ScriptRunner& runner, Args args, Variant& result);
int32_t splash_image_show(ScriptRunner& runner, Args args, Variant& result);
int32_t splash_text_show(ScriptRunner& runner, Args args, Variant& result);
int32_t splash_close(ScriptRunner& runner, Args args, Variant& result);
int32_t tooltip_show(ScriptRunner& runner, Args args, Variant& result);
int32_t dialog_file_open(ScriptRunner& runner, Args args, Variant& result);
int32_t dialog_file_save(ScriptRunner& runner, Args args, Variant& result);
int32_t dialog_folder_choose(ScriptRunner& runner, Args args, Variant& result);

}  // namespace wisp::dialogs
