// The text-input dialog: a prompt, one entry field, OK and Cancel, with a mask, a length
// limit, a mandatory flag, a position and a time-out.
#include <vector>

#include "builtins/win32/dialogs/dialogs.h"

namespace wisp::dialogs {

namespace {

// Marks a coordinate as not given. The lowest integer is used so that -1 and other negative
// positions, which are valid on several monitors, remain possible.
constexpr int32_t kUnset = int32_t(0x80000000);
constexpr UINT_PTR kTimeoutTimer = 1034;
constexpr int kEntry = 1001, kPrompt = 1002;
constexpr uint32_t kMandatory = 0x1, kWidthDefaulted = 0x10, kHeightDefaulted = 0x20;
constexpr uint32_t kCentreX = 0x40, kCentreY = 0x80;
constexpr int kMaxAnswer = 255;

// Carries the settings into the dialog and the answer out: text first holds the initial entry and
// later what the user typed. It lives on the stack of dialog_text_input for as long as the modal
// dialog runs.
struct TextInputRequest {
    int32_t width = -1;
    int32_t height = -1;
    int32_t left = kUnset;
    int32_t top = kUnset;
    uint32_t flags = 0;
    int32_t maxLength = 0;
    double timeoutSeconds = 0.0;
    char16_t maskChar = 0;
    WString title;
    WString text;
    WString prompt;
    HWND window = nullptr;
    UINT_PTR timerId = 0;
};

TextInputRequest* gRequest = nullptr;  // the one open text-input dialog

// The dialog's template, made in memory: resizable, with the four controls the procedure lays out.
class DialogTemplate {
public:
    // The order is fixed by the system's format: header, font, then the controls. The first word
    // of the size list is the number of controls and must match the item calls below.
    DialogTemplate() {
        word_pair(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0);
        words({4, 0, 0, 190, 90, 0, 0, 0});  // items, x, y, cx, cy, no menu, default class, empty title
        // The font's point size, which together with the face name must be present because
        // DS_SETFONT is set.
        words({8});
        text(u"MS Shell Dlg");
        item(0x0082, kPrompt, WS_CHILD | WS_VISIBLE, 7, 7, 176, 40, u"");
        item(0x0081, kEntry, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 7, 50, 176, 12, u"");
        item(0x0080, IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 30, 70, 50, 14, u"OK");
        item(0x0080, IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 110, 70, 50, 14, u"Cancel");
    }
    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    std::vector<WORD> words_;
    void words(std::initializer_list<WORD> list) { words_.insert(words_.end(), list); }
    void word_pair(DWORD style, DWORD extended) {
        words({LOWORD(style), HIWORD(style), LOWORD(extended), HIWORD(extended)});
    }
    void text(const char16_t* s) {
        for (; *s; ++s) words_.push_back(WORD(*s));
        words_.push_back(0);
    }
    void item(WORD atom, int id, DWORD style, short x, short y, short cx, short cy, const char16_t* caption) {
        // Without this padding word the system would misread the controls that follow a text
        // ending on an odd word.
        if (words_.size() % 2) words_.push_back(0);  // items start on a 32-bit boundary
        word_pair(style, 0);
        // 0xFFFF announces that a predefined class number follows instead of a class name: 0x0080
        // button, 0x0081 edit, 0x0082 static.
        words({WORD(x), WORD(y), WORD(cx), WORD(cy), WORD(id), 0xFFFF, atom});
        text(caption);
        words({0});  // no creation data
        // The item count sits in the header (set in the constructor).
    }
};

// Works upwards from the bottom edge: the buttons, the entry field above them, and the prompt in
// what is left. Buttons keep their size, and the entry field keeps its height.
void lay_out(HWND dialog, int width, int height) {
    auto size_of = [&](int id, int& w, int& h) {
        RECT r{};
        HWND control = GetDlgItem(dialog, id);
        if (control) GetWindowRect(control, &r);
        w = r.right - r.left;
        h = r.bottom - r.top;
        return control;
    };
    int w, h, bottom = 0, entryTop = 0;
    if (HWND ok = size_of(IDOK, w, h)) {
        // In a 300 by 150 client area with 75 by 23 buttons, bottom is 117 and the OK button
        // starts at -32 + 75 = 43. An entry field 20 high then starts at 117 - 20 - 5 = 92.
        bottom = height - h - 10;
        MoveWindow(ok, (10 - w) / 2 + width / 4, bottom, w, h, FALSE);
    }
    if (HWND cancel = size_of(IDCANCEL, w, h)) MoveWindow(cancel, 3 * width / 4 - (w + 10) / 2, bottom, w, h, FALSE);
    if (HWND entry = size_of(kEntry, w, h)) {
        entryTop = bottom - h - 5;
        MoveWindow(entry, 10, entryTop, width - 20, h, FALSE);
    }
    if (HWND prompt = size_of(kPrompt, w, h)) MoveWindow(prompt, 10, 10, width - 20, entryTop - 5, FALSE);
    // The moves above do not repaint, so the whole dialog is redrawn once at the end.
    InvalidateRect(dialog, nullptr, TRUE);
}

void place(HWND dialog, const TextInputRequest& request) {
    RECT window{}, desktop{};
    GetWindowRect(dialog, &window);
    GetWindowRect(GetDesktopWindow(), &desktop);
    // A size below 1, such as the default -1, keeps the size the template gave.
    int width = request.width >= 1 ? request.width : window.right - window.left;
    int height = request.height >= 1 ? request.height : window.bottom - window.top;
    // Centring wins over a given position, and an unset coordinate keeps the place the system
    // chose. A dialog 400 wide on a 1920 wide desktop is centred at 760.
    int x = (request.flags & kCentreX) ? (desktop.right - width - desktop.left) / 2
            : request.left == kUnset   ? window.left
                                       : request.left;
    int y = (request.flags & kCentreY) ? (desktop.bottom - height - desktop.top) / 2
            : request.top == kUnset    ? window.top
                                       : request.top;
    MoveWindow(dialog, x, y, width, height, FALSE);
    RECT client{};
    GetClientRect(dialog, &client);
    // Posted by hand so that the controls are laid out even if the move did not change the size.
    PostMessageW(dialog, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
}

// Reaches its request through gRequest. It ends the dialog with 1 for an answer, 2 for cancel and
// 3 for a time-out, which dialog_text_input turns into a result or an error.
INT_PTR CALLBACK text_input_procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    TextInputRequest* request = gRequest;
    if (!request) return FALSE;
    switch (message) {
        case WM_INITDIALOG: {
            request->window = dialog;
            if (HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(99)))
                SendMessageW(dialog, WM_SETICON, ICON_SMALL, LPARAM(icon));
            SetWindowTextW(dialog, win32::wide(request->title));
            if (!request->prompt.empty()) SetDlgItemTextW(dialog, kPrompt, win32::wide(request->prompt));
            if (!request->text.empty()) SetDlgItemTextW(dialog, kEntry, win32::wide(request->text));
            if (request->maskChar) SendDlgItemMessageW(dialog, kEntry, EM_SETPASSWORDCHAR, request->maskChar, 0);
            // A limit of 0 leaves the field's own default. The answer is cut to kMaxAnswer units
            // in any case.
            if (request->maxLength > 0) SendDlgItemMessageW(dialog, kEntry, EM_LIMITTEXT, WPARAM(request->maxLength), 0);
            place(dialog, *request);
            if (request->timeoutSeconds > 0)
                request->timerId = SetTimer(dialog, kTimeoutTimer, UINT(request->timeoutSeconds * 1000.0), nullptr);
            // TRUE lets the system put the focus on the first tab stop, which is the entry field.
            return TRUE;
        }
        case WM_GETMINMAXINFO:
            // The smallest size, frame included, to which the user can shrink the dialog.
            reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = POINT{190, 114};
            return TRUE;
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED) lay_out(dialog, LOWORD(lParam), HIWORD(lParam));
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                wchar_t answer[kMaxAnswer + 1] = {};
                GetDlgItemTextW(dialog, kEntry, answer, kMaxAnswer + 1);
                // An empty mandatory answer only beeps and leaves the dialog open. The timer is
                // stopped after this check, so the time-out keeps running meanwhile.
                if ((request->flags & kMandatory) && answer[0] == 0) {
                    MessageBeep(0);
                    return TRUE;
                }
                if (request->timerId) KillTimer(dialog, kTimeoutTimer);
                request->text = win32::from_wide(answer);
                EndDialog(dialog, 1);
                return TRUE;
            }
            if (LOWORD(wParam) == IDCANCEL) {
                // The initial text must not pass for an answer, so it is cleared.
                request->text = WString();
                EndDialog(dialog, 2);
                return TRUE;
            }
            return FALSE;
        case WM_TIMER:
            if (wParam != kTimeoutTimer) return FALSE;
            request->text = WString();
            EndDialog(dialog, 3);
            return TRUE;
        default:
            return FALSE;
    }
}

bool is_blank(char16_t c) { return c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == u' '; }

// The entry style: a mask character, then digits for the length limit and M for a mandatory answer.
bool read_entry_style(const WString& style, TextInputRequest& request) {
    // "*10M" means mask '*', at most 10 characters, answer mandatory. A blank in front, as in "
    // M", means no mask.
    if (style.empty()) return true;
    // The first character is the mask whatever it is, so "M" alone masks with M and does not make
    // the answer mandatory.
    if (!is_blank(style[0])) request.maskChar = style[0];
    int32_t number = -1;
    for (int32_t k = 1; k < style.length(); ++k) {
        char16_t c = style[k];
        if (c >= u'0' && c <= u'9') {
            number = (number < 0 ? 0 : number) * 10 + (c - u'0');
            // Capped at every digit, so the next multiplication by ten cannot overflow.
            if (number > 1000000) number = 1000000;
            request.maxLength = number;
        } else if (c == u'M' || c == u'm') {
            // Digits after an M start a new number: "*5M7" ends with a limit of 7.
            number = -1;
            request.flags |= kMandatory;
        } else {
            return false;
        }
    }
    return true;
}

// Every failure returns empty text, so a script tells it from an empty answer by the error code.
int32_t fail(ScriptRunner& runner, Variant& result, int32_t error) {
    result.set_text(WString());
    set_call_error(runner, error);
    return kBuiltinDone;
}

}  // namespace

int32_t dialog_text_input(ScriptRunner& runner, Args args, Variant& result) {
    TextInputRequest request;
    const size_t count = args.size();
    HWND owner = owner_argument(args, 9);
    // Zero and negative values mean no time-out.
    if (count > 8) request.timeoutSeconds = argument_given(args, 8) && args[8].to_int32() > 0 ? args[8].to_int32() : 0;
    if (count > 7) {
        if (is_default_keyword(args[7])) request.flags |= kCentreY;
        else request.top = args[7].to_int32();
    }
    if (count > 6) {
        if (is_default_keyword(args[6])) request.flags |= kCentreX;
        else request.left = args[6].to_int32();
    }
    if (count > 5) {
        if (is_default_keyword(args[5]) || args[5].to_int32() < 0) request.flags |= kHeightDefaulted;
        else request.height = args[5].to_int32();
    }
    if (count > 4) {
        if (is_default_keyword(args[4]) || args[4].to_int32() < 0) request.flags |= kWidthDefaulted;
        else request.width = args[4].to_int32();
    }
    if (argument_given(args, 3) && !read_entry_style(args[3].text(), request)) return fail(runner, result, 3);
    if (argument_given(args, 2)) request.text = args[2].text();
    if (!is_default_keyword(args[1])) request.prompt = args[1].text();
    request.title = is_default_keyword(args[0]) ? script_name(runner) : args[0].text();
    // With at most six arguments no position was given, so the dialog is centred both ways.
    if (count <= 6) request.flags |= kCentreX | kCentreY;
    if (count == 7) request.top = kUnset;

    // An unset coordinate counts as 0 in the screen check below; the request itself keeps kUnset
    // for place.
    auto coordinate = [](int32_t v) { return v == kUnset ? 0 : v; };
    RECT wanted{coordinate(request.left), coordinate(request.top), coordinate(request.left) + request.width,
                coordinate(request.top) + request.height};
    // The default size of -1 would give an inverted rectangle, so it is widened to one pixel: left
    // 100 gives right 99, which becomes 101.
    if (wanted.right <= wanted.left) wanted.right = wanted.left + 1;
    if (wanted.bottom <= wanted.top) wanted.bottom = wanted.top + 1;
    // No monitor touches the rectangle, so the dialog would open out of sight; error 4 is reported
    // instead.
    if (!MonitorFromRect(&wanted, MONITOR_DEFAULTTONULL)) return fail(runner, result, 4);

    // Built on the first call and reused, since it holds nothing that depends on the request.
    static const DialogTemplate kTemplate;
    // Must be set before the dialog is created, because the procedure ignores all messages without
    // a request, WM_INITDIALOG included.
    gRequest = &request;
    INT_PTR outcome = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), kTemplate.get(), owner, text_input_procedure, 0);
    gRequest = nullptr;
    // The codes shift by one: cancel (2) is error 1 and a time-out (3) is error 2. Anything else
    // means the dialog could not be run and shares error 3 with a bad entry style.
    switch (outcome) {
        case 1: result.set_text(request.text); return kBuiltinDone;
        case 2: return fail(runner, result, 1);
        case 3: return fail(runner, result, 2);
        default: return fail(runner, result, 3);
    }
}

}  // namespace wisp::dialogs
