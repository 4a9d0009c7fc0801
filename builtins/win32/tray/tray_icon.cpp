// The tray icon: its pictures, showing and hiding, the tooltip, the 750 ms tick and balloons.
#include "builtins/win32/tray/tray_state.h"

#include <shellapi.h>

#include <algorithm>

#include "builtins/api.h"
#include "builtins/win32/tray/tray_words.h"

namespace wisp::tray {

namespace {
// Draws the tray state through Shell_NotifyIconW. make_icons prepares the fallback pictures and
// must run before show(), which picks a picture and adds or updates the icon; the tooltip and the
// timer tick then modify what is there, and release_icons follows hide() at the end. `shown` is
// the shared switch: it decides between adding and modifying and keeps the tooltip and tick quiet
// while there is no icon. The limit here is one less than the tip field, leaving room for the
// terminator.
constexpr int32_t kTipLength = 127;
const char16_t kPausedPrefix[] = u"(paused) ";
const char16_t kLineSeparator[] = u" - ";

// The shell knows the icon by window and uID together, so every request must carry this same pair.
// Callers fill in the fields that their flags name.
NOTIFYICONDATAW record(TrayState& tray, UINT flags) {
    NOTIFYICONDATAW data = {};
    data.cbSize = NOTIFYICONDATAW_V2_SIZE;
    data.hWnd = tray.window;
    data.uID = 1;
    data.uFlags = flags;
    return data;
}

// Cuts the text to capacity - 1 characters and always terminates it, so capacity must be at least
// 1. A 64-character field therefore holds 63 characters of text.
void copy_text(wchar_t* field, size_t capacity, const WString& text) {
    size_t n = std::min(size_t(text.length()), capacity - 1);
    std::copy_n(reinterpret_cast<const wchar_t*>(text.c_str()), n, field);
    field[n] = 0;
}

// A reserved name's icon (shared) or the small icon `number` of a file (owned); null when none.
IconRef load_icon(TrayState& tray, const WString& file, int32_t number) {
    IconRef ref;
    if (file.empty()) return ref;
#define WISP_TRAY_ICON_ROW(role, spelling) spelling,
    const char* const words[] = {WISP_TRAY_ICON_WORDS(WISP_TRAY_ICON_ROW)};
#undef WISP_TRAY_ICON_ROW
    // Paired by index with `words`, so the two lists must keep the same order and length. The
    // first entry is null because that word stands for the tray's own transparent icon.
    const LPCWSTR systemIcons[] = {nullptr, IDI_INFORMATION, IDI_QUESTION, IDI_ERROR, IDI_WARNING};
    for (size_t i = 0; i < std::size(words); ++i) {
        if (!is_word(file, words[i])) continue;
        ref.icon = i == 0 ? tray.flashIcon : LoadIconW(nullptr, systemIcons[i]);
        return ref;
    }
    HICON small = nullptr;
    // ExtractIconExW can report an error as UINT_MAX, which also passes the test for more than 0;
    // checking the handle catches that.
    if (ExtractIconExW(reinterpret_cast<LPCWSTR>(file.c_str()), number, nullptr, &small, 1) > 0 && small) {
        ref.icon = small;
        ref.owned = true;
    }
    return ref;
}

void modify_icon(TrayState& tray, HICON picture) {
    NOTIFYICONDATAW data = record(tray, NIF_ICON);
    data.hIcon = picture;
    Shell_NotifyIconW(NIM_MODIFY, &data);
}
}  // namespace

void make_icons(TrayState& tray) {
    tray.defaultIcon = LoadIconW(nullptr, IDI_APPLICATION);
    tray.defaultPauseIcon = LoadIconW(nullptr, IDI_WARNING);
    // The off phase of flashing: a fully transparent 16 x 16 icon.
    BYTE andMask[16 * 16 / 8];
    // An AND mask of ones with an XOR mask of zeros leaves the screen pixels as they are. At one
    // bit per pixel each mask takes 16 * 16 / 8 = 32 bytes.
    BYTE xorMask[16 * 16 / 8] = {};
    std::fill(std::begin(andMask), std::end(andMask), BYTE(0xFF));
    tray.flashIcon = CreateIcon(nullptr, 16, 16, 1, 1, andMask, xorMask);
    tray.pauseIcon.reset(tray.defaultPauseIcon);
}

// Lets go of the two references first, since either may point at flashIcon when the script chose
// that word. The default icons are shared system icons and are not destroyed.
void release_icons(TrayState& tray) {
    tray.icon.reset();
    tray.pauseIcon.reset();
    if (tray.flashIcon) DestroyIcon(tray.flashIcon);
    tray.flashIcon = nullptr;
}

// Serves both to add the icon and to put the normal picture back on one already there. A custom
// file is loaded anew on each call, and the default stands in when it yields no icon.
void show(TrayState& tray) {
    IconRef custom = load_icon(tray, tray.iconFile, tray.iconNumber);
    if (custom.icon) tray.icon.reset(custom.icon, custom.owned);
    else tray.icon.reset(tray.defaultIcon);
    NOTIFYICONDATAW data = record(tray, NIF_MESSAGE | NIF_ICON);
    data.uCallbackMessage = kNotifyMessage;
    data.hIcon = tray.icon.icon;
    // A failed add leaves `shown` false, and the option below then goes back to hidden, so
    // event_step does not retry at every step.
    if (Shell_NotifyIconW(tray.shown ? NIM_MODIFY : NIM_ADD, &data)) tray.shown = true;
    tray.alternateShown = false;
    tray.runner->host->trayIconShown = tray.shown;
    tray.options().trayIconHide = !tray.shown;
    refresh_tooltip(tray);
}

// May be called repeatedly: the shell is asked to delete only an icon that is shown, while the
// flags are set in either case.
void hide(TrayState& tray) {
    NOTIFYICONDATAW data = record(tray, 0);
    if (tray.shown) Shell_NotifyIconW(NIM_DELETE, &data);
    tray.shown = false;
    tray.runner->host->trayIconShown = false;
    tray.options().trayIconHide = true;
}

void refresh_tooltip(TrayState& tray) {
    if (!tray.shown) return;
    ScriptRunner& runner = *tray.runner;
    WString text;
    if (runner.paused) text = kPausedPrefix;
    if (tray.options().trayTipShowsLine) {
        text += runner.host->scriptPath;
        text += kLineSeparator;
        if (runner.image && runner.currentLine >= 1 && runner.currentLine <= runner.image->line_count())
            text += runner.image->lines[size_t(runner.currentLine - 1)].text;
    } else {
        text += tray.tooltip.empty() ? runner.host->scriptPath : tray.tooltip;
    }
    NOTIFYICONDATAW data = record(tray, NIF_TIP);
    copy_text(data.szTip, kTipLength + 1, text);
    Shell_NotifyIconW(NIM_MODIFY, &data);
}

// Refreshes the tip so that it follows the current script line, then swaps pictures. One full
// blink takes two ticks.
void on_timer(TrayState& tray) {
    refresh_tooltip(tray);
    if (!tray.shown) return;
    // A paused script takes precedence over flashing, so its pause picture is the one that
    // alternates.
    HICON alternate = tray.runner->paused ? tray.pauseIcon.icon : tray.flashing ? tray.flashIcon : nullptr;
    if (alternate) {
        tray.flashAlternate = !tray.flashAlternate;
        tray.alternateShown = tray.flashAlternate;
        modify_icon(tray, tray.flashAlternate ? alternate : tray.icon.icon);
    } else if (tray.alternateShown) {
        // Restores the normal picture once after blinking ends; with the flag cleared, later ticks
        // send no icon request.
        tray.alternateShown = tray.flashAlternate = false;
        modify_icon(tray, tray.icon.icon);
    }
}

void set_icon(TrayState& tray, const WString& file, int32_t number) {
    tray.iconFile = file;
    tray.iconNumber = number;
    if (tray.shown) show(tray);
}

void set_pause_icon(TrayState& tray, const WString& file, int32_t number) {
    tray.pauseIconFile = file;
    tray.pauseIconNumber = number;
    // Loaded at once, unlike the normal icon, because on_timer uses the stored handle directly.
    IconRef custom = load_icon(tray, file, number);
    if (custom.icon) tray.pauseIcon.reset(custom.icon, custom.owned);
    else tray.pauseIcon.reset(tray.defaultPauseIcon);
    // The pause picture on display may be the one just replaced, so the normal picture goes up
    // until a later tick swaps again.
    if (tray.shown) show(tray);
}

void show_balloon(TrayState& tray, const WString& title, const WString& text, int32_t seconds, int32_t flags) {
    NOTIFYICONDATAW data = record(tray, NIF_INFO);
    // Title and text are cut to 63 and 255 characters by the sizes of the shell's fields.
    copy_text(data.szInfoTitle, 64, title);
    copy_text(data.szInfo, 256, text);
    data.uTimeout = UINT(seconds) * 1000;
    data.dwInfoFlags = DWORD(flags);
    Shell_NotifyIconW(NIM_MODIFY, &data);
}

}  // namespace wisp::tray
