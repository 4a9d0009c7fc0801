// Animation controls: opening a clip from a file or from a module's resources, playing,
// stopping and closing it.
#include "gui/gui_state.h"

#include <commctrl.h>

namespace wisp::gui {

namespace {

// The module a clip was opened from: the clip is closed before the module is freed.
struct ClipModule : ControlPart {
    HWND hwnd;
    win32::Library module;
    ClipModule(HWND h, win32::Library m) : hwnd(h), module(std::move(m)) {}
    ~ClipModule() override {
        if (IsWindow(hwnd)) SendMessageW(hwnd, ACM_OPENW, 0, 0);
    }
};

}  // namespace

bool open_animation(ControlRecord& c, const WString& file, const Variant& resource) {
    if (file.empty()) return false;
    if (SendMessageW(c.hwnd, ACM_OPENW, 0, LPARAM(win32::wide(file)))) return true;
    // Loaded as data only: no code of the file runs.
    win32::Library module(LoadLibraryExW(win32::wide(file), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (!module) return false;
    if (!SendMessageW(c.hwnd, ACM_OPENW, WPARAM(module.get()), LPARAM(MAKEINTRESOURCEW(resource.to_int32()))))
        return false;
    c.part = std::make_unique<ClipModule>(c.hwnd, std::move(module));
    return true;
}

void set_animation_state(ControlRecord& c, int32_t bits) {
    switch (bits & 7) {
    case 0:
        SendMessageW(c.hwnd, ACM_STOP, 0, 0);
        break;
    case 1:  // first to last frame, repeating
        SendMessageW(c.hwnd, ACM_PLAY, WPARAM(-1), MAKELPARAM(0, 0xFFFF));
        break;
    default:
        SendMessageW(c.hwnd, ACM_OPENW, 0, 0);
        break;
    }
}

}  // namespace wisp::gui
