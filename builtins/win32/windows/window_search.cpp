// Window search: descriptor parsing, the legacy title forms and the enumeration with its window test.
#include "builtins/win32/windows/window_search.h"

#include <cstring>

#include "builtins/api.h"
#include "builtins/win32/windows/window_words.h"
#include "platform/win32/win32_raii.h"

namespace wisp {

namespace {

using win32::wide;

WISP_WORD_ENUM(Property, WISP_WINDOW_PROPERTIES)

// The shell's desktop window: never matched by a title alone.
constexpr const char16_t* kTitleExcludedClass = u"Progman";

// Lower-cases in place. A comparison without regard to case holds only if both sides went through
// this, so string_search folds the criteria and the matching functions fold what they read from
// windows.
void fold(WString& s) {
    if (!s.empty()) CharLowerBuffW(wide(s.mutable_data()), DWORD(s.length()));
}

// The word's length is handed back even when the test fails; legacy_title uses it on success to
// cut the prefix off.
bool starts_with_word(const WString& s, const char* word, int32_t& length) {
    length = int32_t(strlen(word));
    if (s.length() < length) return false;
    return same_word(WString(s.c_str(), length), word);
}


// Builds "[name:value]". The value goes in as it is, so a caller whose value may hold semicolons
// must double them first, or parse_descriptor would end the value there.
WString bracketed(const char* name, const WString& value = WString()) {
    WString out = WString(u"[") + ascii_text(name);
    out.push_back(u':');
    out.append(value);
    out.push_back(u']');
    return out;
}

// Match mode 4: the legacy forms in their bracket form; other titles are left as they are.
WString legacy_title(const WString& title) {
    namespace w = window_words;
    // In this mode an empty title means the last found window, while in the other modes
    // string_search takes an empty title and text as the foreground window.
    if (title.empty() || same_word(title, w::legacy_last_found)) return bracketed(w::last_found);
    if (same_word(title, w::legacy_foreground)) return bracketed(w::foreground);
    struct Prefix {
        const char* prefix;
        const char* property;
    };
    static const Prefix prefixes[] = {{w::legacy_prefix_handle, w::handle},
                                      {w::legacy_prefix_title_regex, w::title_regex},
                                      {w::legacy_prefix_class_name, w::class_name}};
    for (const Prefix& p : prefixes) {
        int32_t n = 0;
        // The rest after the prefix becomes the property's value. Its semicolons are doubled so
        // that they survive parsing: "a;b" is written as "a;;b" and read back as "a;b".
        if (starts_with_word(title, p.prefix, n))
            return bracketed(p.property, doubled_semicolons(WString(title.c_str() + n, title.length() - n)));
    }
    if (same_word(title, w::legacy_any_window)) return bracketed(w::any_window);
    return title;
}

bool is_hex_digit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Reads at most 8 digits after an optional 0x and stops at the first other character, so the value
// fits 32 bits. "0x1F" gives 1 * 16 + 15 = 31, and a text with no digits gives 0.
uint32_t hex_number(const WString& s) {
    int32_t i = 0;
    if (s.length() >= 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X')) i = 2;
    uint32_t v = 0;
    for (int32_t digits = 0; i < s.length() && digits < 8 && is_hex_digit(s[i]); ++i, ++digits) {
        char16_t c = s[i];
        // Setting bit 0x20 turns a capital letter into a small one, so one subtraction serves
        // both.
        v = v * 16 + uint32_t(c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10);
    }
    return v;
}

// The numeric properties, in the order of the property table from pos_x on.
struct NumberProperty {
    int32_t WindowCriteria::*field;
    uint32_t flag;
};
// apply_properties indexes this table by the distance from pos_x, so its order must follow the
// enum.
constexpr NumberProperty kNumberProperties[] = {{&WindowCriteria::left, WC_LEFT},
                                                {&WindowCriteria::top, WC_TOP},
                                                {&WindowCriteria::width, WC_WIDTH},
                                                {&WindowCriteria::height, WC_HEIGHT},
                                                {&WindowCriteria::occurrence, WC_OCCURRENCE}};
// The assertion catches a property added or removed between the two ends, but not two that have
// traded places.
static_assert(size_t(Property::occurrence) - size_t(Property::pos_x) == 4);

// The direct forms' result: the window, or none; both end the search.
struct Direct {
    // Set together with a null window, it means that the search is over without a match; unset,
    // the windows are still to be enumerated.
    bool ended = false;
    HWND window = nullptr;
};

// Applies the descriptor's properties; 0, or the negative failure code.
int32_t apply_properties(WindowSearch& state, WindowCriteria& c, const WString& title, Direct& direct) {
    // The two flags reject a descriptor that has both a title text and a title pattern: -3 when
    // the pattern comes second, -4 when the text does. An unknown name gives -1 and a pattern that
    // doesn't compile -2. Callers negate these into the script's error code.
    bool sawTitleText = false, sawTitleRegex = false;
    for (const DescriptorItem& item : parse_descriptor(title)) {
        Property p = Property_of(item.name);
        // The three properties that take no value are checked before any of them acts, so a stray
        // value fails with -1 instead of being ignored.
        switch (p) {
            case Property::last_found:
            case Property::foreground:
            case Property::any_window:
                if (!item.value.empty()) return -1;
                break;
            default:
                break;
        }
        switch (p) {
            case Property::unknown:
                return -1;
            case Property::last_found:
                // The direct forms return at once, so properties after them aren't looked at, and
                // criteria set before them don't limit the window found.
                direct.ended = true;
                // A live handle whose thread changed names another window now.
                if (state.lastFound && IsWindow(state.lastFound) &&
                    GetWindowThreadProcessId(state.lastFound, nullptr) != state.lastFoundThread)
                    return 0;
                direct.window = state.lastFound;
                return 0;
            case Property::foreground:
                direct.ended = true;
                direct.window = GetForegroundWindow();
                return 0;
            case Property::handle: {
                direct.ended = true;
                HWND w = window_from(hex_number(item.value));
                // A malformed number or a closed window ends as null, which is reported as no
                // match and not as an error.
                direct.window = IsWindow(w) ? w : nullptr;
                return 0;
            }
            case Property::title_regex:
                if (sawTitleText) return -3;
                sawTitleRegex = true;
                if (!c.titlePattern.compile(item.value)) return -2;
                c.flags |= WC_TITLE_REGEX;
                break;
            case Property::class_name:
                c.className = item.value;
                c.flags |= WC_CLASS;
                break;
            case Property::class_regex:
                if (!c.classPattern.compile(item.value)) return -2;
                c.flags |= WC_CLASS_REGEX;
                break;
            case Property::pos_x:
            case Property::pos_y:
            case Property::size_w:
            case Property::size_h:
            case Property::occurrence: {
                // The distance from pos_x selects the field and its flag, so one case serves all
                // five numbers.
                const NumberProperty& n = kNumberProperties[size_t(p) - size_t(Property::pos_x)];
                c.*n.field = descriptor_number(item.value);
                c.flags |= n.flag;
                break;
            }
            case Property::any_window:
                c.flags |= WC_ANY;
                break;
            case Property::title_text:
                if (sawTitleRegex) return -4;
                sawTitleText = true;
                // An empty value still sets the flag. With the title left empty, the prefix and
                // substring modes then accept every title, while mode 3 accepts just untitled
                // windows.
                if (!item.value.empty()) c.title = item.value;
                c.flags |= WC_TITLE;
                break;
        }
    }
    return 0;
}

bool class_is(HWND w, const char16_t* name) {
    wchar_t buffer[1024];
    int n = GetClassNameW(w, buffer, 1024);
    return win32::from_wide(buffer, n) == WString(name);
}

bool regex_matches(RegexMatcher& m, const WString& subject) {
    m.set_subject(subject);
    return m.match_anywhere();
}

bool title_holds(const WindowCriteria& c, WString windowTitle) {
    // The window's title is a copy, so it can be folded here. The wanted title was folded once by
    // string_search.
    if (!c.caseSensitive) fold(windowTitle);
    // Mode 2 looks anywhere in the title, 3 wants it whole, and other values compare the
    // beginning. For a window "Report - Editor", "Rep" fits in modes 1 and 2, but "Editor" fits in
    // mode 2 alone.
    switch (c.matchMode) {
        case 2:
            return c.title.empty() || windowTitle.view().find(c.title.view()) != std::u16string_view::npos;
        case 3:
            return windowTitle == c.title;
        default:
            return windowTitle.length() >= c.title.length() &&
                   windowTitle.view().substr(0, size_t(c.title.length())) == c.title.view();
    }
}

struct TextScan {
    const WindowCriteria* criteria;
    bool found = false;
};

BOOL CALLBACK scan_child_text(HWND child, LPARAM context) {
    TextScan& scan = *reinterpret_cast<TextScan*>(context);
    if (!scan.criteria->includeHiddenText && !IsWindowVisible(child)) return TRUE;
    WString t = message_text(child);
    if (!scan.criteria->caseSensitive) fold(t);
    if (t.view().find(scan.criteria->text.view()) != std::u16string_view::npos) {
        // The hit is noted in the scan, and returning FALSE stops the enumeration, so no further
        // children are sent messages.
        scan.found = true;
        return FALSE;
    }
    return TRUE;
}

bool text_holds(const WindowCriteria& c, HWND w) {
    // string_search always asks for the text test, so an empty text has to pass here.
    if (c.text.empty()) return true;
    // Checking the window once spares a wait of several seconds for each of its children.
    if (window_is_hung(w)) return false;
    TextScan scan{&c};
    EnumChildWindows(w, scan_child_text, LPARAM(&scan));
    return scan.found;
}

bool window_matches(WindowCriteria& c, HWND w) {
    // Every requested criterion raises `needed` and each one that holds raises `met`, so the
    // window matches when the two are equal at the end.
    int32_t needed = 0, met = 0;
    const uint32_t f = c.flags;
    auto count = [&](bool holds) {
        ++needed;
        if (holds) ++met;
    };
    const bool classCriterion = f & (WC_CLASS | WC_CLASS_REGEX);
    // This assigns both counters, so it must stay ahead of the other tests. It filters nothing
    // itself, and further criteria still count.
    if (f & WC_ANY) needed = met = 1;
    if (f & WC_CLASS) count(class_of(w) == c.className);
    WString title;
    bool titleRead = false;
    if (f & WC_TITLE) {
        title = title_of(w);
        titleRead = true;
        // The shell's desktop window passes a title test only if the descriptor also asks for a
        // class; otherwise a loose title could pick it up.
        count(title_holds(c, title) && (classCriterion || !class_is(w, kTitleExcludedClass)));
    }
    if (f & WC_TITLE_REGEX) {
        if (!titleRead) title = title_of(w);
        count(regex_matches(c.titlePattern, title) && (classCriterion || !class_is(w, kTitleExcludedClass)));
    }
    if (f & WC_CLASS_REGEX) count(regex_matches(c.classPattern, class_of(w)));
    // Reading texts sends messages to other programs and is slow, so it runs only while everything
    // before it holds. Skipping it can't let a window through, because the counters already
    // differ.
    if ((f & WC_TEXT) && met == needed) count(text_holds(c, w));
    if (f & (WC_LEFT | WC_TOP | WC_WIDTH | WC_HEIGHT)) {
        RECT r{};
        GetWindowRect(w, &r);
        if (f & WC_LEFT) count(r.left == c.left);
        if (f & WC_TOP) count(r.top == c.top);
        if (f & WC_WIDTH) count(r.right - r.left == c.width);
        if (f & WC_HEIGHT) count(r.bottom - r.top == c.height);
    }
    // This has to stay last, since the counter may grow only for windows that meet everything
    // else. With occurrence 2, the first such window makes it 1 and fails, the second makes it 2
    // and matches, and the third makes it 3 and fails. At most one window is therefore found, even
    // when all matches are wanted.
    if ((f & WC_OCCURRENCE) && met == needed) count(++c.occurrenceCounter == c.occurrence);
    return needed == met;
}

BOOL CALLBACK visit_window(HWND w, LPARAM context) {
    WindowCriteria& c = *reinterpret_cast<WindowCriteria*>(context);
    if (!window_matches(c, w)) return TRUE;
    c.matches.push_back(w);
    ++c.matchCount;
    // FALSE ends the enumeration at the first match; TRUE goes on to collect the rest.
    return c.stopAtFirst ? FALSE : TRUE;
}

int32_t single_match(WindowSearch& state, HWND w) {
    // With no window the last found window stays as it was.
    if (!w) return 0;
    set_last_found_window(state, w);
    state.matches.push_back(w);
    return 1;
}

int32_t string_search(ScriptRunner& runner, WindowSearch& state, bool stopAtFirst) {
    WindowCriteria& c = state.criteria;
    // The criteria object is kept between searches, so old values have to be cleared. The patterns
    // and the position and size numbers are not reset, because they are read only when their flag
    // is set, and the flags start at 0.
    c.title = state.title.text();
    c.text = state.text;
    c.className.clear();
    c.occurrence = 1;
    c.caseSensitive = true;
    c.flags = 0;
    c.occurrenceCounter = 0;
    c.matchCount = 0;
    c.matches.clear();
    c.stopAtFirst = stopAtFirst;
    c.includeHiddenText = runner.options.winSearchHiddenText;
    c.matchMode = runner.options.winTitleMatchMode;
    // A negative mode is its positive counterpart without regard to case: -2 searches for a
    // substring in any case.
    if (c.matchMode < 0) {
        c.matchMode = -c.matchMode;
        c.caseSensitive = false;
    }
    // The bracket forms are parsed below like any other descriptor, and a title left unchanged is
    // compared as a prefix.
    if (c.matchMode == 4) {
        c.title = legacy_title(c.title);
        c.matchMode = 1;
    }
    if (c.title.empty() && c.text.empty()) return single_match(state, GetForegroundWindow());
    if (is_descriptor(c.title)) {
        // The descriptor is copied because c.title is cleared and may be filled with the title
        // text found inside it.
        const WString descriptor = c.title;
        c.title.clear();
        Direct direct;
        if (int32_t code = apply_properties(state, c, descriptor, direct); code < 0) return code;
        if (direct.ended) return single_match(state, direct.window);
        if (c.flags == 0) c.title = descriptor;  // [] and the like: a plain title
    }
    // A plain title arrives here without flags. A descriptor that names just a class keeps its
    // own, so no title is compared.
    if (c.flags == 0) c.flags = WC_TITLE;
    c.flags |= WC_TEXT;
    // Folding waits until the descriptor is parsed, so that a title taken from it is folded too.
    // Class names and patterns keep their case.
    if (!c.caseSensitive) {
        fold(c.text);
        if (c.flags & WC_TITLE) fold(c.title);
    }
    // The descendants of the desktop window include child controls, while EnumWindows visits
    // top-level windows only.
    if (runner.options.winSearchChildren) EnumChildWindows(GetDesktopWindow(), visit_window, LPARAM(&c));
    else EnumWindows(visit_window, LPARAM(&c));
    state.matches = c.matches;
    // Every successful search moves the last found window to its first match, including searches
    // that merely ask a question.
    if (!state.matches.empty()) set_last_found_window(state, state.matches.front());
    return c.matchCount;
}

}  // namespace

WindowSearch& window_search(ScriptRunner& runner) { return runner.slot<WindowSearch>(); }

// Stores the arguments for the next find_window. The title stays a Variant, because a window
// handle in its place is treated differently from a text. With no arguments it is set to an empty
// string explicitly, since find_window accepts only handles and strings.
void set_window_arguments(ScriptRunner& runner, std::span<Variant> args) {
    WindowSearch& state = window_search(runner);
    state.title = args.empty() ? Variant() : args[0];
    if (args.empty()) state.title.set_text(WString());
    state.text = args.size() > 1 ? args[1].text() : WString();
}

int32_t find_window(ScriptRunner& runner, bool stopAtFirst) {
    WindowSearch& state = window_search(runner);
    // Clearing first means that a failed search leaves no matches of an earlier one behind.
    state.matches.clear();
    // A handle names the window directly, so the text and the search options play no part.
    if (state.title.is(VariantKind::Handle)) {
        HWND w = window_from(state.title.handle_payload());
        return IsWindow(w) ? single_match(state, w) : 0;
    }
    if (!state.title.is_string()) return 0;
    return string_search(runner, state, stopAtFirst);
}

// Returns 1, 0 or the negative search code, with the error already set in the last case. The
// search also makes its first match the last found window, which need not be the active one.
int32_t window_is_active(ScriptRunner& runner) {
    int32_t n = find_window(runner, false);
    if (n < 0) {
        set_call_error(runner, -n);
        return n;
    }
    HWND front = GetForegroundWindow();
    for (HWND w : window_search(runner).matches)
        if (w == front) return 1;
    return 0;
}

void set_last_found_window(WindowSearch& state, HWND window) {
    state.lastFound = window;
    // Windows can give a closed window's handle value to a new window, so the owning thread is
    // kept for a later check.
    state.lastFoundThread = GetWindowThreadProcessId(window, nullptr);
}

HWND find_target_window(ScriptRunner& runner, std::span<Variant> args, bool errorOnNoMatch) {
    set_window_arguments(runner, args);
    int32_t n = find_window(runner, true);
    // A faulty descriptor sets the error whatever the caller asked for, -2 becoming error 2. A
    // plain miss sets error 1 only on request.
    if (n < 0) set_call_error(runner, -n);
    else if (n == 0 && errorOnNoMatch) set_call_error(runner, 1);
    // A count above 0 means that the match list isn't empty, so front() may be read.
    return n > 0 ? window_search(runner).matches.front() : nullptr;
}

HWND find_target_window(ScriptRunner& runner, std::span<Variant> args, Variant& result, bool errorOnNoMatch) {
    HWND w = find_target_window(runner, args, errorOnNoMatch);
    // Only a miss touches the result, so a handler can return at once on null and is free to set
    // its own value otherwise.
    if (!w) result.set_int32(0);
    return w;
}

// The brackets alone decide. A window titled "[Draft]" is taken as a descriptor too, and the
// search fails if its name isn't a known property.
bool is_descriptor(const WString& s) { return s.length() >= 2 && s[0] == u'[' && s.back() == u']'; }

std::vector<DescriptorItem> parse_descriptor(const WString& s) {
    std::vector<DescriptorItem> items;
    const int32_t end = s.length() - 1;  // the closing bracket
    int32_t i = 1;
    while (i < end) {
        DescriptorItem item;
        int32_t nameStart = i;
        while (i < end && s[i] != u':' && s[i] != u';') ++i;
        // An empty name ends the parsing, and the items read so far are kept.
        if (i == nameStart) break;
        item.name = WString(s.c_str() + nameStart, i - nameStart);
        // Names are folded for the lookup; values keep their case.
        fold(item.name);
        if (i < end && s[i] == u':') {
            ++i;
            while (i < end) {
                if (s[i] == u';') {
                    // A doubled semicolon stands for one in the value, and a single one ends it.
                    // "[x:a;;b; y:c]" gives x the value "a;b" and y the value "c". Later colons
                    // belong to the value, because only the first one ends the name.
                    if (i + 1 < end && s[i + 1] == u';') {
                        item.value.push_back(u';');
                        i += 2;
                        continue;
                    }
                    break;
                }
                item.value.push_back(s[i++]);
            }
        }
        if (i < end && s[i] == u';') ++i;
        while (i < end && (s[i] == u' ' || s[i] == u'\t')) ++i;
        items.push_back(std::move(item));
    }
    return items;
}

int32_t descriptor_number(const WString& s) {
    int32_t i = 0;
    while (i < s.length() && (s[i] == u' ' || s[i] == u'\t')) ++i;
    bool negative = false;
    if (i < s.length() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
    int64_t v = 0;
    // The mask keeps the value within 32 bits, so a long run of digits wraps and can't overflow
    // the 64-bit sum. Reading stops at the first other character: "-12px" gives -12, "4294967295"
    // gives -1, and a text without digits gives 0.
    for (; i < s.length() && s[i] >= u'0' && s[i] <= u'9'; ++i) v = (v * 10 + (s[i] - u'0')) & 0xFFFFFFFF;
    return int32_t(uint32_t(negative ? -v : v));
}

// Folds ASCII letters only, so the result doesn't depend on the system's language. The whole text
// must match; a longer one fails the length test at the end.
bool same_word(const WString& s, const char* word) {
    int32_t i = 0;
    for (; word[i]; ++i) {
        char16_t c = s[i];
        if (i >= s.length()) return false;
        if (c >= u'A' && c <= u'Z') c = char16_t(c | 0x20);
        if (c != char16_t(word[i] >= 'A' && word[i] <= 'Z' ? word[i] | 0x20 : word[i])) return false;
    }
    return i == s.length();
}

WString doubled_semicolons(const WString& s) {
    WString out;
    for (char16_t c : s) {
        out.push_back(c);
        if (c == u';') out.push_back(c);
    }
    return out;
}

// Each byte is widened on its own, so the argument must be plain ASCII.
WString ascii_text(const char* s) {
    WString out;
    for (; *s; ++s) out.push_back(char16_t(*s));
    return out;
}

bool window_is_hung(HWND window) {
    DWORD_PTR answer = 0;
    // WM_NULL does nothing, so a reply shows only that the thread handles messages. The wait lasts
    // up to 5 seconds, or less if the system already regards the window as hung. A failed send
    // counts as hung, and so does a window that has been destroyed.
    return !SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer);
}

WString message_text(HWND window) {
    DWORD_PTR length = 0;
    // WM_GETTEXT is sent because GetWindowText can't read the text of a control in another
    // process. Both sends have a time limit, and running into it gives an empty text.
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return WString();
    // A reported length of 0 may be wrong, so the text is still requested with a large buffer.
    // Otherwise one place is added for the terminator: length 5 gives capacity 6.
    int32_t capacity = length == 0 ? 32767 : int32_t(length) + 1;
    std::vector<wchar_t> buffer(size_t(capacity) + 1, 0);
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, WPARAM(capacity), LPARAM(buffer.data()), SMTO_ABORTIFHUNG, 5000, &copied))
        return WString();
    // The length is measured up to the first null within the capacity, not taken from the window's
    // own answer, which could exceed what was written.
    return win32::from_wide(buffer.data(), int32_t(wcsnlen(buffer.data(), size_t(capacity))));
}

namespace {

// A text read by `read(buffer, capacity)`, into a stack buffer up to 1024 characters.
template <class Read>
WString read_text(int32_t capacity, Read read) {
    wchar_t stack[1024];
    // The vector is declared outside the branch so that its memory outlives the read.
    std::vector<wchar_t> heap;
    wchar_t* buffer = stack;
    if (capacity > 1024) {
        heap.resize(size_t(capacity));
        buffer = heap.data();
    }
    buffer[0] = 0;
    int n = read(buffer, capacity);
    // A failed read returns 0 and so gives an empty text.
    return win32::from_wide(buffer, n > 0 ? n : 0);
}

}  // namespace

WString class_of(HWND window, int32_t capacity) {
    return read_text(capacity, [&](wchar_t* b, int32_t n) { return GetClassNameW(window, b, n); });
}

// For a window of another process GetWindowText reads the stored caption without sending a
// message, so a hung window doesn't stall the enumeration as message_text could.
WString title_of(HWND window, int32_t capacity) {
    return read_text(capacity, [&](wchar_t* b, int32_t n) { return GetWindowTextW(window, b, n); });
}

// The script's own setting gives the target time to react after an action, before the next
// statement looks at it.
void window_delay(ScriptRunner& runner) { precise_delay(runner.options.winWaitDelay); }

}  // namespace wisp
