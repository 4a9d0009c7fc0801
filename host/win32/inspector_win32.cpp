// The inspector: every top-level window and its controls with the descriptors scripts name
// them by, or the window and control under the mouse pointer once a second.
#include <windows.h>

#include <map>
#include <vector>

#include "builtins/win32/windows/window_search.h"
#include "builtins/win32/windows/window_words.h"
#include "host/host_platform.h"
#include "platform/win32/win32_raii.h"
#include "platform/platform.h"

namespace wisp::host_platform {

namespace {

// Writes window descriptions as text to standard output. The listing form nests two enumerations:
// one callback per top-level window, which then runs another over that window's controls, both
// appending to strings reached through the LPARAM. The pointer form builds a report for one
// position and repeats it. Both forms number a control by counting windows of its class in
// EnumChildWindows order, so the same control gets the same number in either as long as the
// windows don't change.
WString text_of(const char* s) { return ascii_text(s); }

WString hex(uint32_t v) {
    wchar_t buffer[16];
    wsprintfW(buffer, L"0x%08X", v);
    return win32::from_wide(buffer);
}

// Semicolons separate properties inside the brackets, so those within a value are doubled to keep
// it in one piece.
WString property(const char* name, const WString& value) { return text_of(name) + u":" + doubled_semicolons(value); }

// Handle, rectangle (screen for windows, parent's client area for controls), visibility, enabling.
WString facts(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    POINT origin{r.left, r.top};
    // Only the corner is converted; the size still comes from the screen rectangle. With the
    // parent's client area starting at 100,200, a control at screen 110,220 is reported at 10,20.
    if (GetWindowLongW(w, GWL_STYLE) & WS_CHILD) ScreenToClient(GetParent(w), &origin);
    WString out = u"  handle " + hex(handle_value(w));
    out += u"  at " + int64_text(origin.x) + u"," + int64_text(origin.y);
    out += u"  size " + int64_text(r.right - r.left) + u"x" + int64_text(r.bottom - r.top);
    out += IsWindowVisible(w) ? WString(u"  visible") : WString(u"  hidden");
    out += IsWindowEnabled(w) ? WString(u"  enabled") : WString(u"  disabled");
    return out;
}

WString window_line(HWND w) {
    namespace n = window_words;
    return u"[" + property(n::title_text, title_of(w)) + u";" + property(n::class_name, class_of(w)) + u"]" + facts(w);
}

// Controls in enumeration order, each with its class-and-number, nested under its parent.
struct ControlList {
    HWND top;
    // Count so far for each class name. add_window makes a new list for each top-level window, so
    // numbering restarts at 1 there.
    std::map<std::u16string, int32_t> counts;
    WString out;
};

int32_t depth_below(HWND top, HWND w) {
    int32_t depth = 0;
    // A direct child has depth 0. The test for null ends the walk if the parent chain runs out
    // before reaching top.
    for (HWND p = GetParent(w); p && p != top; p = GetParent(p)) ++depth;
    return depth;
}

BOOL CALLBACK add_control(HWND c, LPARAM context) {
    ControlList& list = *reinterpret_cast<ControlList*>(context);
    const WString cls = class_of(c, 256);
    // A class not met before starts from 0 in the map, so the first Edit becomes Edit1 and the
    // second Edit2.
    const WString numbered = cls + int64_text(++list.counts[std::u16string(cls.view())]);
    WString line;
    // The <= adds one step for the top window itself: a direct child is indented by 4 spaces, its
    // own child by 8.
    for (int32_t i = 0; i <= depth_below(list.top, c); ++i) line += u"    ";
    line += numbered + u"  [" + property(window_words::class_name, cls) + u";id:" + int64_text(GetDlgCtrlID(c)) + u"]";
    line += facts(c);
    const WString text = title_of(c);
    if (!text.empty()) line += u"  text \"" + text + u"\"";
    list.out += line + u"\n";
    return TRUE;
}

BOOL CALLBACK add_window(HWND w, LPARAM context) {
    WString& out = *reinterpret_cast<WString*>(context);
    out += window_line(w) + u"\n";
    ControlList controls{w, {}, {}};
    EnumChildWindows(w, add_control, LPARAM(&controls));
    out += controls.out;
    return TRUE;
}

// The control's class-and-number inside its top-level window.
struct Numbering {
    // cls must hold the class of target, or the target itself would not be counted.
    HWND target;
    WString cls;
    int32_t counter = 0;
};

BOOL CALLBACK number_control(HWND c, LPARAM context) {
    Numbering& n = *reinterpret_cast<Numbering*>(context);
    if (class_of(c, 256) == n.cls) ++n.counter;
    // Returning false at the target stops the enumeration just after it was counted. For children
    // Button, Edit, Button with the last as target, counter ends at 2.
    return c != n.target;
}

WString pointer_report() {
    POINT p{};
    GetCursorPos(&p);
    HWND under = WindowFromPoint(p);
    if (!under) return u"pointer " + int64_text(p.x) + u"," + int64_text(p.y) + u": no window\n";
    HWND top = GetAncestor(under, GA_ROOT);
    WString out = u"pointer " + int64_text(p.x) + u"," + int64_text(p.y) + u"\n" + window_line(top) + u"\n";
    // When the pointer is over the top-level window itself there is no control line to add.
    if (under != top) {
        Numbering n{under, class_of(under, 256)};
        EnumChildWindows(top, number_control, LPARAM(&n));
        out += u"    " + n.cls + int64_text(n.counter) + u"  [" + property(window_words::class_name, n.cls) + u";id:" +
               int64_text(GetDlgCtrlID(under)) + u"]" + facts(under) + u"\n";
    }
    return out;
}

}  // namespace

int32_t run_inspector(bool pointer, int32_t reports) {
    if (!pointer) {
        WString out;
        EnumWindows(add_window, LPARAM(&out));
        platform::write_stdout(out);
        return 0;
    }
    // Zero or a negative count keeps the loop going until the process is ended from outside.
    for (int32_t i = 0; reports <= 0 || i < reports; ++i) {
        // The pause falls between reports, so 3 reports take about 2 seconds and the first comes
        // at once.
        if (i > 0) Sleep(1000);
        platform::write_stdout(pointer_report());
    }
    return 0;
}

}  // namespace wisp::host_platform
