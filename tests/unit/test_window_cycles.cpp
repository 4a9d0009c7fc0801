// 10,000 find-and-act cycles on a window of the test program leave handles, USER and GDI
// objects and memory flat.
#ifdef _WIN32
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <string>
#include <vector>

#include "builtins/api.h"
#include "builtins/win32/windows/window_search.h"
#include "engine/script_runner.h"

using namespace wisp;

namespace {

struct Counts {
    DWORD handles = 0, user = 0, gdi = 0;
    SIZE_T privateBytes = 0;
};

Counts counts() {
    Counts c;
    GetProcessHandleCount(GetCurrentProcess(), &c.handles);
    c.user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    c.gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    PROCESS_MEMORY_COUNTERS_EX m{};
    m.cb = sizeof m;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&m), sizeof m);
    c.privateBytes = m.PrivateUsage;
    return c;
}

// The test program next to this executable, with controls, ended by its process handle.
struct TestProgram {
    PROCESS_INFORMATION pi{};
    TestProgram(const std::wstring& title) {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring exe(self);
        exe = exe.substr(0, exe.find_last_of(L"\\/") + 1) + L"testwin.exe";
        std::wstring command = L"\"" + exe + L"\" -k -l 120 -t \"" + title + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    }
    ~TestProgram() {
        if (pi.hProcess) {
            TerminateProcess(pi.hProcess, 0);
            WaitForSingleObject(pi.hProcess, 5000);
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
        }
    }
};

Variant text(const char16_t* s) { return Variant::from_text(WString(s)); }

TEST(WindowCycles, FindAndActLeaveCountsFlat) {
    TestProgram program(L"wsp unit cycles");
    ASSERT_TRUE(program.pi.hProcess);
    ScriptRunner runner;
    runner.push_frame();
    runner.options.winWaitDelay = 0;
    auto call = [&](BuiltinRole role, std::vector<Variant> args) {
        Variant result;
        result.set_int32(1);
        builtin_handler(builtin_index(role))(runner, args, result);
        return result;
    };
    HWND w = nullptr;
    for (int i = 0; i < 200 && !w; ++i) {
        w = FindWindowW(L"WispTestWindow", L"wsp unit cycles");
        if (!w) Sleep(50);
    }
    ASSERT_TRUE(w);
    // One cycle: a search by title, a text read by id, a list-view text through a buffer in the
    // other process (a process handle and remote memory each time).
    auto cycle = [&] {
        Variant title = text(u"wsp unit cycles");
        EXPECT_EQ(call(BuiltinRole::window_exists, {title}).to_int32(), 1);
        EXPECT_EQ(call(BuiltinRole::control_text, {title, text(u""), text(u"[id:101]")}).text(), WString(u"first edit"));
        EXPECT_EQ(call(BuiltinRole::control_list_view, {title, text(u""), text(u"SysListView321"), text(u"text"),
                                                        Variant::from_int32(1), Variant::from_int32(0)})
                      .text(),
                  WString(u"beta"));
    };
    for (int i = 0; i < 200; ++i) cycle();  // warm-up: caches and message buffers
    Counts before = counts();
    for (int i = 0; i < 10000; ++i) cycle();
    Counts after = counts();
    EXPECT_EQ(after.handles, before.handles);
    EXPECT_EQ(after.user, before.user);
    EXPECT_EQ(after.gdi, before.gdi);
    EXPECT_LT(after.privateBytes, before.privateBytes + 512 * 1024);
    runner.pop_frame();
}

}  // namespace
#endif
