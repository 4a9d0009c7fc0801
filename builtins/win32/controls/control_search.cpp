// Control search: handles, ids, descriptors, class-and-number, exact texts and the focus; remote buffers.
#include "builtins/win32/controls/control_search.h"

#include "builtins/api.h"
#include "builtins/win32/windows/window_search.h"
#include "builtins/win32/windows/window_words.h"
#include "platform/win32/win32_raii.h"

namespace wisp {

namespace {

// Finds the control a script names inside a window, and provides the memory and timed sends needed
// to question controls of other processes. find_target_control picks the route by the argument's
// kind: handle, id, text or focus. Text goes through search_by_text, which fills the runner's
// ControlCriteria and enumerates the window's descendants until control_matches accepts one. The
// flags say which criteria fields count, and the counter must restart with each enumeration.
// class_and_number works the other way, naming a control so that the text search can find it
// again.
WISP_WORD_ENUM(Property, WISP_CONTROL_PROPERTIES)

// The message a framework's controls answer with their name.
constexpr const wchar_t* kNameQueryMessage = L"WM_GETCONTROLNAME";
constexpr int32_t kRemoteLimit = 16;
// Counts the live RemoteBuffers that own an allocation; the constructor and destructor change it
// under the same condition, so it stays balanced.
int32_t remoteInUse = 0;

// False when the descriptor names an unknown property or a pattern that does not compile.
bool apply_properties(ControlCriteria& c, const WString& descriptor) {
    // Each property stores its value and sets its bit, so a repeated property keeps the last
    // value. An empty list leaves the flags at 0, which search_by_text takes as a plain name.
    for (const DescriptorItem& item : parse_descriptor(descriptor)) {
        const WString& v = item.value;
        switch (Property_of(item.name)) {
            case Property::unknown: return false;
            case Property::class_name: c.className = v; c.flags |= CC_CLASS; break;
            case Property::class_and_number: c.classAndNumber = v; c.flags |= CC_CLASS_AND_NUMBER; break;
            case Property::class_regex:
                if (!c.classPattern.compile(v)) return false;
                c.flags |= CC_CLASS_REGEX;
                break;
            case Property::control_id: c.id = descriptor_number(v); c.flags |= CC_ID; break;
            case Property::framework_name: c.frameworkName = v; c.flags |= CC_FRAMEWORK; break;
            case Property::pos_x: c.left = descriptor_number(v); c.flags |= CC_LEFT; break;
            case Property::pos_y: c.top = descriptor_number(v); c.flags |= CC_TOP; break;
            case Property::size_w: c.width = descriptor_number(v); c.flags |= CC_WIDTH; break;
            case Property::size_h: c.height = descriptor_number(v); c.flags |= CC_HEIGHT; break;
            case Property::occurrence: c.occurrence = descriptor_number(v); c.flags |= CC_OCCURRENCE; break;
            case Property::exact_text: c.text = v; c.flags |= CC_TEXT; break;
        }
    }
    return true;
}

bool is_digit(char16_t ch) { return ch >= u'0' && ch <= u'9'; }

// A candidate's class is a prefix of the text and the rest is digits only.
bool class_and_number_holds(ControlCriteria& c, HWND w) {
    // Takes part in counting, so it must run once per window in enumeration order. For "Edit2" the
    // first Edit makes "Edit1" and is passed over, and the second makes "Edit2" and matches.
    // Windows whose class does not fit leave the counter alone.
    const WString cls = class_of(w, 256);
    const WString& want = c.classAndNumber;
    if (cls.length() > want.length() || want.view().substr(0, size_t(cls.length())) != cls.view()) return false;
    for (int32_t i = cls.length(); i < want.length(); ++i)
        if (!is_digit(want[i])) return false;
    WString numbered = cls + int64_text(++c.counter);
    return numbered == want;
}

WString framework_name(ControlCriteria& c, HWND w) {
    // A registered message has the same number in every process of the session, so one
    // registration serves all later searches.
    if (!c.nameQueryMessage) c.nameQueryMessage = RegisterWindowMessageW(kNameQueryMessage);
    // The system does not translate pointers in registered messages, so the control needs a buffer
    // in its own process. It is 514 bytes, room for the 257 characters announced in the message.
    RemoteBuffer buffer(w, 514);
    DWORD_PTR answer = 0;
    if (!buffer || !send_answered(w, c.nameQueryMessage, 257, buffer.param(), answer) || !answer) return WString();
    wchar_t name[257] = {};
    // Reads 256 characters into an array of 257, so the last one stays zero.
    if (!buffer.read(name, 512)) return WString();
    return win32::from_wide(name, int32_t(wcsnlen(name, 256)));
}

// Counts the criteria asked for and those met; the window matches when both are equal.
// Class-and-number and id are exceptions: each returns its own verdict and the other criteria do
// not matter.
bool control_matches(ControlCriteria& c, HWND w) {
    const uint32_t f = c.flags;
    if (f & CC_CLASS_AND_NUMBER) return class_and_number_holds(c, w);
    int32_t needed = 0, met = 0;
    auto count = [&](bool holds) {
        ++needed;
        if (holds) ++met;
    };
    if (f & CC_FRAMEWORK) count(framework_name(c, w) == c.frameworkName);
    if (f & CC_CLASS_REGEX) {
        c.classPattern.set_subject(class_of(w));
        count(c.classPattern.match_anywhere());
    }
    if (f & CC_ID) return GetDlgCtrlID(w) == c.id;
    if (f & (CC_LEFT | CC_TOP | CC_WIDTH | CC_HEIGHT)) {
        RECT r{};
        GetWindowRect(w, &r);
        // Positions are compared relative to the client area of the direct parent, which need not
        // be the searched window. With that area starting at screen (100, 50), a control at (110,
        // 80) has position (10, 30). Sizes need no conversion.
        POINT origin{r.left, r.top};
        if (HWND parent = GetParent(w)) ScreenToClient(parent, &origin);
        if (f & CC_LEFT) count(origin.x == c.left);
        if (f & CC_TOP) count(origin.y == c.top);
        if (f & CC_WIDTH) count(r.right - r.left == c.width);
        if (f & CC_HEIGHT) count(r.bottom - r.top == c.height);
    }
    if (f & CC_CLASS) count(class_of(w, 256) == c.className);
    if (f & CC_TEXT) count(title_of(w) == c.text);
    // Must stay last, because only windows that meet all other criteria may advance the counter.
    // With class Button and occurrence 3, the first two Buttons raise the counter to 1 and 2 and
    // fail, and the third matches.
    if ((f & CC_OCCURRENCE) && met == needed) count(++c.counter == c.occurrence);
    return needed == met;
}

BOOL CALLBACK visit_control(HWND w, LPARAM context) {
    ControlCriteria& c = *reinterpret_cast<ControlCriteria*>(context);
    if (!control_matches(c, w)) return TRUE;
    c.found = w;
    // Returning FALSE ends the enumeration, so the first match in enumeration order wins.
    return FALSE;
}

HWND enumerate(ControlCriteria& c, HWND window) {
    c.found = nullptr;
    // search_by_text may enumerate twice with the same criteria; numbering left over from the
    // first pass would spoil the second.
    c.counter = 0;
    EnumChildWindows(window, visit_control, LPARAM(&c));
    return c.found;
}

void reset(ControlCriteria& c) {
    // Clearing the flags is enough to disable the id, position, size and pattern left from an
    // earlier search. The registered message number is kept on purpose for reuse.
    c.flags = 0;
    c.className.clear();
    c.classAndNumber.clear();
    c.frameworkName.clear();
    c.text.clear();
    c.occurrence = 1;
}

HWND search_by_text(ControlCriteria& c, HWND window, const WString& name) {
    reset(c);
    if (is_descriptor(name)) {
        if (!apply_properties(c, name)) return nullptr;
    }
    // A name without properties is tried as class and number first.
    if (c.flags == 0) {
        c.classAndNumber = name;
        c.flags = CC_CLASS_AND_NUMBER;
    }
    if (c.flags & CC_CLASS_AND_NUMBER) {
        c.classAndNumberLength = c.classAndNumber.length();
        c.trailingDigits = 0;
        while (c.trailingDigits < c.classAndNumberLength &&
               is_digit(c.classAndNumber[c.classAndNumberLength - 1 - c.trailingDigits]))
            ++c.trailingDigits;
    }
    HWND found = enumerate(c, window);
    // The second pass takes the whole name as a control's exact text. "OK" usually fits no class
    // with a number, and so finds the button labelled OK. The flags are replaced, so no other
    // criterion applies.
    if (!found && (c.flags & CC_CLASS_AND_NUMBER)) {
        c.text = c.classAndNumber;
        c.flags = CC_TEXT;
        found = enumerate(c, window);
    }
    return found;
}

struct IdSearch {
    int32_t id;
    HWND found = nullptr;
};

BOOL CALLBACK visit_id(HWND w, LPARAM context) {
    IdSearch& s = *reinterpret_cast<IdSearch*>(context);
    if (GetDlgCtrlID(w) != s.id) return TRUE;
    s.found = w;
    return FALSE;
}

}  // namespace

// Asks the system for the focus of the window's thread first, and attaches to that thread only
// when this yields nothing.
HWND focused_control(HWND window) {
    HWND focus = nullptr;
    const DWORD self = GetCurrentThreadId(), target = GetWindowThreadProcessId(window, nullptr);
    // Comes before the attach, since sharing input with a thread that no longer responds could
    // stall this one too.
    if (window_is_hung(window)) return nullptr;
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (GetGUIThreadInfo(target, &info)) focus = info.hwndFocus;
    if (!focus && target != self && AttachThreadInput(self, target, TRUE)) {
        focus = GetFocus();
        AttachThreadInput(self, target, FALSE);
    }
    // IsChild is false for the window itself, so focus on the window gives null and the caller
    // decides what that means.
    return focus && IsChild(window, focus) ? focus : nullptr;
}

// The caller's window pointer is written even when the control is missing, so the two misses can
// be told apart. A handle is taken without checking that it lies inside the window. A number held
// as a string is searched as text, not as an id.
HWND find_target_control(ScriptRunner& runner, std::span<Variant> args, bool errorOnMiss, HWND* windowOut) {
    HWND window = find_target_window(runner, args);
    if (windowOut) *windowOut = window;
    HWND control = nullptr;
    const Variant& name = args.size() > 2 ? args[2] : Variant();
    ControlSearch& state = runner.slot<ControlSearch>();
    if (window) {
        if (name.is(VariantKind::Handle)) {
            control = window_from(name.handle_payload());
        } else if (name.is_number() && name.to_bool()) {
            IdSearch s{name.to_int32()};
            EnumChildWindows(window, visit_id, LPARAM(&s));
            control = s.found;
        } else if (name.is_string() && !name.text().empty()) {
            control = search_by_text(state.criteria, window, name.text());
        } else {
            control = focused_control(window);
            // With an empty name or the number 0 the window itself stands in when no child has the
            // focus, so commands can address a window directly.
            if (!control) control = window;
        }
    }
    // A miss leaves lastFound at the previous control.
    if (control) state.lastFound = control;
    else if (errorOnMiss) set_call_error(runner, 1);
    return control;
}

namespace {

struct NumberSearch {
    HWND target;
    WString cls;
    int32_t counter = 0;
    bool done = false;
};

BOOL CALLBACK count_class(HWND w, LPARAM context) {
    NumberSearch& s = *reinterpret_cast<NumberSearch*>(context);
    // The target is counted before the stop test, which makes the number 1-based.
    if (class_of(w, 256) == s.cls) ++s.counter;
    if (w != s.target) return TRUE;
    s.done = true;
    return FALSE;
}

}  // namespace

WString class_and_number(HWND window, HWND control) {
    NumberSearch s{control, class_of(control, 256)};
    EnumChildWindows(window, count_class, LPARAM(&s));
    // A control that is not a descendant is never reached and gives an empty string; the second
    // Edit gives "Edit2".
    return s.done ? s.cls + int64_text(s.counter) : WString();
}

RemoteBuffer::RemoteBuffer(HWND window, size_t size) {
    DWORD pid = 0;
    // Every early return leaves address_ null, so callers test the object instead of catching an
    // error.
    if (remoteInUse >= kRemoteLimit || !GetWindowThreadProcessId(window, &pid) || !pid) return;
    process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_QUERY_INFORMATION,
                           FALSE, pid);
    if (!process_) return;
    address_ = VirtualAllocEx(process_, nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (address_) ++remoteInUse;
}

RemoteBuffer::~RemoteBuffer() {
    if (address_) {
        // MEM_RELEASE requires size 0 and frees the whole allocation; it needs the process handle,
        // so that is closed afterwards. The handle may be open even though the allocation failed.
        VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
        --remoteInUse;
    }
    if (process_) CloseHandle(process_);
}

bool RemoteBuffer::write(const void* bytes, size_t n, size_t offset) const {
    SIZE_T done = 0;
    // A partial transfer counts as failure, and a buffer without memory fails before any system
    // call.
    return address_ && WriteProcessMemory(process_, static_cast<char*>(address_) + offset, bytes, n, &done) && done == n;
}

bool RemoteBuffer::read(void* bytes, size_t n, size_t offset) const {
    SIZE_T done = 0;
    return address_ && ReadProcessMemory(process_, static_cast<char*>(address_) + offset, bytes, n, &done) && done == n;
}

bool send_answered(HWND w, UINT msg, WPARAM wp, LPARAM lp, DWORD_PTR& answer) {
    return SendMessageTimeoutW(w, msg, wp, lp, SMTO_ABORTIFHUNG, 5000, &answer) != 0;
}

}  // namespace wisp
