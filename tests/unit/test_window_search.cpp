// Window search against windows of this process: match modes, descriptors, legacy forms, texts, handles.
#ifdef _WIN32
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "builtins/api.h"
#include "builtins/win32/windows/window_search.h"
#include "engine/script_runner.h"

using namespace wisp;

namespace {

// Runs the window search against real windows created in the test process and checks which window
// comes first, how many match and which negative code a malformed descriptor gives. Each test gets
// four windows and its own script runner; the search helper sets the match mode, stores the title
// and text as arguments, runs the search and reads the matches back from the runner. That search
// state outlives a call, so the last found window carries over and some checks depend on the order
// of the searches before them. The final test drives a menu pick and reads the command it posts.
constexpr const wchar_t* kClass = L"WispUnitSearch";

// Owns the top-level windows of one test and destroys them at its end.
struct Windows {
    std::vector<HWND> made;
    Windows() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kClass;
        // The class outlives the test that registers it. In later tests of the same run this call
        // fails because the name is taken, and the windows simply use the existing class.
        RegisterClassW(&wc);
    }
    ~Windows() {
        for (HWND w : made) DestroyWindow(w);
    }
    HWND add(const std::wstring& title, HWND parent = nullptr, const wchar_t* cls = kClass, bool visible = true) {
        DWORD style = parent ? WS_CHILD : WS_OVERLAPPED;
        if (visible) style |= WS_VISIBLE;
        // The descriptor test relies on this position and size: left 11, top 22, width 333, height
        // 144.
        HWND w = CreateWindowExW(0, cls, title.c_str(), style, 11, 22, 333, 144, parent, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        // Children are left out, because destroying the parent destroys them and their handles
        // would then be stale.
        if (!parent) made.push_back(w);
        return w;
    }
};

Variant text(const std::wstring& s) {
    // The cast works because wchar_t is a 16-bit UTF-16 unit on Windows, the same size as
    // char16_t.
    return Variant::from_text(WString(reinterpret_cast<const char16_t*>(s.c_str()), int32_t(s.size())));
}

// The search's count and first match for a title and text under a match mode.
struct Found {
    // Negative when the descriptor is rejected.
    int32_t count;
    HWND first;
};
Found search(ScriptRunner& runner, Variant title, const std::wstring& windowText = L"", int32_t mode = 1) {
    // Set on each call, so the mode of an earlier search never leaks into the next one.
    runner.options.winTitleMatchMode = mode;
    Variant args[] = {title, text(windowText)};
    // Must come before find_window, which takes no title or text itself and works on the stored
    // arguments.
    set_window_arguments(runner, args);
    int32_t n = find_window(runner, false);
    const auto& matches = window_search(runner).matches;
    return {n, matches.empty() ? nullptr : matches.front()};
}

class WindowSearchTest : public ::testing::Test {
protected:
    // Has to stay the first member: members are initialised in order, and the windows below are
    // made through it.
    Windows windows;
    ScriptRunner runner;
    HWND alpha = windows.add(L"Alpha Window unit");
    HWND mixed = windows.add(L"xabcx unit");
    HWND semicolon = windows.add(L"a;b unit-semicolon");
    HWND wide = windows.add(L"\u00dcn\u00efc\u00f6d\u00e9 \u2603 unit");
};

TEST_F(WindowSearchTest, MatchModes) {
    struct Row {
        std::wstring title;
        int32_t mode;
        HWND want;
    };
    // Mode 1 matches the start of a title, 2 any part and 3 the whole; a negative mode does the
    // same but ignores case. "Alpha Window" thus fails under 3 because the title goes on with "
    // unit", and "ABC" finds "xabcx unit" under -2 but not under 2. The last row shows that case
    // folding covers accented letters too.
    const Row rows[] = {
        {L"Alpha Win", 1, alpha},  {L"pha Window unit", 1, nullptr}, {L"pha Window u", 2, alpha},
        {L"Alpha Window", 3, nullptr}, {L"Alpha Window unit", 3, alpha}, {L"ABC", 2, nullptr},
        {L"ABC", -2, mixed},       {L"XABCX UNIT", -3, mixed},        {L"\u00dcn\u00efc\u00f6d\u00e9 \u2603", 1, wide},
        {L"\u00fcN\u00cfC", -1, wide},
    };
    for (const Row& r : rows) {
        Found f = search(runner, text(r.title), L"", r.mode);
        // The title is narrowed character by character for the message alone, so accented letters
        // may print wrongly without affecting the check.
        EXPECT_EQ(f.first, r.want) << std::string(r.title.begin(), r.title.end()) << " mode " << r.mode;
    }
}

TEST_F(WindowSearchTest, ClassNameStaysCaseSensitive) {
    // Mode -2 ignores case in titles, but that does not extend to the class name.
    EXPECT_EQ(search(runner, text(L"[class:wispunitsearch]"), L"", -2).count, 0);
    EXPECT_GE(search(runner, text(L"[class:WispUnitSearch]"), L"", -2).count, 4);
}

TEST_F(WindowSearchTest, DescriptorItems) {
    // A doubled semicolon inside a value stands for one literal semicolon; a single one would
    // start the next item.
    EXPECT_EQ(search(runner, text(L"[title:a;;b unit]")).first, semicolon);
    search(runner, text(L"[class:WispUnitSearch]"));
    // Copied, because each later search replaces the stored matches.
    const std::vector<HWND> order = window_search(runner).matches;  // enumeration order
    ASSERT_EQ(order.size(), 4u);
    // nth counts from 1, so nth:2 is index 1 of the enumeration.
    EXPECT_EQ(search(runner, text(L"[class:WispUnitSearch; nth:2]")).first, order[1]);
    EXPECT_EQ(search(runner, text(L"[title-re:^xa.c;class:WispUnitSearch]")).first, mixed);
    EXPECT_EQ(search(runner, text(L"[class-re:^WispUnit;title:Alpha]")).first, alpha);
    // The four windows share this geometry, so only nth picks between them. The next check is off
    // by one pixel in width and must find none.
    EXPECT_EQ(search(runner, text(L"[class:WispUnitSearch;left:11;top:22;width:333;height:144;nth:3]")).first, order[2]);
    EXPECT_EQ(search(runner, text(L"[class:WispUnitSearch;width:334]")).count, 0);
    wchar_t handle[32];
    swprintf(handle, 32, L"[handle:0x%x]", unsigned(handle_value(wide)));
    EXPECT_EQ(search(runner, text(handle)).first, wide);
    // Names in any case; "[]" is a plain title.
    EXPECT_EQ(search(runner, text(L"[TITLE:Alpha]")).first, alpha);
    EXPECT_EQ(search(runner, text(L"[]")).count, 0);
}

TEST_F(WindowSearchTest, DescriptorFailures) {
    // -1 is for an item that is not known or a value given to one that takes none, -2 for a
    // pattern that does not compile. Mixing title and title-re depends on the order: -3 when title
    // comes first, -4 when title-re does.
    const std::pair<const wchar_t*, int32_t> rows[] = {
        {L"[colour:red]", -1},         {L"[last:x]", -1},          {L"[any:1]", -1},
        {L"[title-re:(]", -2},         {L"[class-re:[z]", -2},     {L"[title:y;title-re:x]", -3},
        {L"[title-re:x;title:y]", -4},
    };
    for (auto [title, code] : rows) EXPECT_EQ(search(runner, text(title)).count, code);
}

TEST_F(WindowSearchTest, HandlesNumbersAndLastFound) {
    Variant h;
    h.set_handle(handle_value(alpha));
    EXPECT_EQ(search(runner, h).first, alpha);
    // Works because the search just before found alpha, and a successful search records its window
    // as the last found one.
    EXPECT_EQ(search(runner, text(L"[last]")).first, alpha);
    EXPECT_EQ(search(runner, Variant::from_int32(1)).count, 0);  // a number names no window
    HWND gone = windows.add(L"soon gone unit");
    // Taken off the list before it is destroyed by hand, so that the cleanup does not destroy the
    // same handle again.
    windows.made.pop_back();
    DestroyWindow(gone);
    h.set_handle(handle_value(gone));
    EXPECT_EQ(search(runner, h).count, 0);
    set_last_found_window(window_search(runner), gone);
    EXPECT_EQ(search(runner, text(L"[last]")).first, gone);  // kept even after its window closed
}

TEST_F(WindowSearchTest, LegacyForms) {
    EXPECT_EQ(search(runner, text(L"classname=WispUnitSearch")).count, 0);  // under mode 1: a title
    // The name before = may be in any case and must find the same window as the descriptor form.
    EXPECT_EQ(search(runner, text(L"CLASSNAME=WispUnitSearch"), L"", 4).first,
              search(runner, text(L"[class:WispUnitSearch]")).first);
    EXPECT_EQ(search(runner, text(L"regexp=^a;b"), L"", 4).first, semicolon);
    wchar_t handle[32];
    // This form takes the hex digits without 0x.
    swprintf(handle, 32, L"handle=%x", unsigned(handle_value(mixed)));
    EXPECT_EQ(search(runner, text(handle), L"", 4).first, mixed);
    // Relies on the handle search just above, which made mixed the last found window.
    EXPECT_EQ(search(runner, text(L""), L"", 4).first, mixed);  // empty: the last found window
    EXPECT_EQ(search(runner, text(L"last"), L"", 4).first, mixed);
    EXPECT_GE(search(runner, text(L"any"), L"", 4).count, 4);
    // A title that has none of these forms is still searched as a plain title in mode 4.
    EXPECT_EQ(search(runner, text(L"Alpha"), L"", 4).first, alpha);
}

TEST_F(WindowSearchTest, ChildTexts) {
    HWND parent = windows.add(L"parent unit");
    CreateWindowExW(0, L"Static", L"visible child words", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, nullptr,
                    nullptr, nullptr);
    CreateWindowExW(0, L"Static", L"hidden child words", WS_CHILD, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
    EXPECT_EQ(search(runner, text(L""), L"visible child").first, parent);
    // Mode -1 ties the title to its start, but the child text may match anywhere: "CHILD WORDS" is
    // in the middle of "visible child words". The ignored case applies to both.
    EXPECT_EQ(search(runner, text(L"parent"), L"CHILD WORDS", -1).first, parent);
    // Hidden children are skipped until the option below is switched on.
    EXPECT_EQ(search(runner, text(L""), L"hidden child").count, 0);
    runner.options.winSearchHiddenText = true;
    EXPECT_EQ(search(runner, text(L""), L"hidden child").first, parent);
    runner.options.winSearchHiddenText = false;
    EXPECT_EQ(search(runner, text(L""), L"words visible").count, 0);  // one child at a time
}

TEST_F(WindowSearchTest, LongTitlesCompareTheirFirst1023Characters) {
    std::wstring title(1100, L'q');
    // Index 1050 lies past the compared part, so this z must not influence any result.
    title[1050] = L'z';
    HWND longer = windows.add(title);
    // The whole-title mode accepts the 1023-character text although the real title has 1100
    // characters. The full title then fails, because it is longer than the part it is compared
    // with.
    EXPECT_EQ(search(runner, text(title.substr(0, 1023)), L"", 3).first, longer);
    EXPECT_EQ(search(runner, text(title), L"", 3).count, 0);
    EXPECT_EQ(search(runner, text(title.substr(0, 1000)), L"", 1).first, longer);
}

TEST_F(WindowSearchTest, ChildSearchOption) {
    HWND parent = windows.add(L"outer unit");
    HWND child = windows.add(L"inner child unit", parent);
    // By default only top-level windows are candidates, so a child's own title finds nothing.
    EXPECT_EQ(search(runner, text(L"inner child unit")).count, 0);
    runner.options.winSearchChildren = true;
    EXPECT_EQ(search(runner, text(L"inner child unit")).first, child);
}

// A child that destroys the windows named in its user data when its text is read: windows
// close while the search enumerates them.
LRESULT CALLBACK closing_child(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    // The user data is 0 until the test sets it, so messages that arrive while the child is being
    // created pass straight through.
    if (msg == WM_GETTEXTLENGTH)
        if (auto* victims = reinterpret_cast<std::vector<HWND>*>(GetWindowLongPtrW(w, GWLP_USERDATA))) {
            for (HWND v : *victims) DestroyWindow(v);
            // Emptied so that a second read destroys nothing, and so that the test can tell that
            // the closing really happened.
            victims->clear();
        }
    return DefWindowProcW(w, msg, wp, lp);
}

TEST_F(WindowSearchTest, WindowsClosingDuringTheSearch) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = closing_child;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"WispUnitClosingChild";
    RegisterClassW(&wc);
    std::vector<HWND> victims;
    for (int i = 0; i < 20; ++i) {
        victims.push_back(windows.add(L"victim unit"));
        // The child's window procedure will destroy these, so the cleanup must not own them.
        windows.made.pop_back();
    }
    HWND front = windows.add(L"front unit");  // enumerated before the victims
    HWND child = CreateWindowExW(0, L"WispUnitClosingChild", L"closer", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, front,
                                 nullptr, nullptr, nullptr);
    SetWindowLongPtrW(child, GWLP_USERDATA, LONG_PTR(&victims));
    // Every window's children are read; the first read closes the victims still to come.
    EXPECT_EQ(search(runner, text(L""), L"no such child text").count, 0);
    EXPECT_TRUE(victims.empty());
    EXPECT_EQ(search(runner, text(L"victim unit")).count, 0);
    EXPECT_EQ(search(runner, text(L"front unit"), L"closer").first, front);
}

// Menus are read in the window's own process under Wine, so the pick is tested in-process.
TEST_F(WindowSearchTest, MenuPick) {
    HMENU bar = CreateMenu(), file = CreatePopupMenu(), sub = CreatePopupMenu();
    AppendMenuW(file, MF_STRING, 201, L"&Open\tCtrl+O");
    AppendMenuW(sub, MF_STRING, 203, L"&Deep");
    AppendMenuW(file, MF_POPUP, UINT_PTR(sub), L"&Sub");
    AppendMenuW(bar, MF_POPUP, UINT_PTR(file), L"&File");
    // From here the window owns the bar with its submenus and destroys them along with itself.
    SetMenu(alpha, bar);
    runner.push_frame();
    runner.options.winWaitDelay = 0;
    // Runs one pick and returns the result and the posted command id as one text, such as "1:201";
    // an id of 0 means that no command arrived.
    auto pick = [&](std::vector<std::wstring> items) {
        std::vector<Variant> args = {text(L"Alpha Window"), text(L"")};
        for (auto& i : items) args.push_back(text(i));
        Variant result;
        builtin_handler(builtin_index(BuiltinRole::window_menu_select))(runner, args, result);
        MSG m{};
        // The queue is drained of commands after each pick, so an id left over from one call
        // cannot be taken for the result of the next.
        UINT picked = 0;
        while (PeekMessageW(&m, alpha, WM_COMMAND, WM_COMMAND, PM_REMOVE)) picked = LOWORD(m.wParam);
        return std::to_string(result.to_int32()) + ":" + std::to_string(picked);
    };
    // Each item is matched by its start, with the & as part of the text: "&Fi" finds "&File", and
    // "&Open" finds the entry that goes on with a tab and its shortcut.
    EXPECT_EQ(pick({L"&Fi", L"&Open"}), "1:201");
    EXPECT_EQ(pick({L"&File", L"&Sub", L"&De"}), "1:203");
    EXPECT_EQ(pick({L"&File", L"&Sub"}), "0:0");      // opens a submenu
    EXPECT_EQ(pick({L"&file", L"&Open"}), "0:0");     // case-sensitive
    EXPECT_EQ(pick({L"&File", L"&Open", L"x"}), "0:0");  // no submenu there
    runner.pop_frame();
}

}  // namespace
#endif
