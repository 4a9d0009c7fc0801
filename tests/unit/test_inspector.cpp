// The inspect switch of wisp.exe against notepad: the window tree with descriptors, and the pointer form.
#ifdef _WIN32
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

// The result keeps its trailing separator, so callers can append a relative path directly. Without
// any separator, npos + 1 wraps to 0 and the result is empty.
std::wstring folder_of_this_program() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self);
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

// A started program, ended by its process handle.
struct Started {
    // Zeroed, so that a failed start leaves hProcess null, which the destructor and the test both
    // check.
    PROCESS_INFORMATION pi{};
    explicit Started(std::wstring command, HANDLE output = nullptr) {
        STARTUPINFOW si{};
        si.cb = sizeof si;
        if (output) {
            si.dwFlags = STARTF_USESTDHANDLES;
            si.hStdOutput = output;
            si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
            si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        }
        // CreateProcessW may write into the command line, hence the string taken by value and its
        // writable buffer. Handles are inherited only when an output is given, and that handle
        // must itself be inheritable.
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, output != nullptr, 0, nullptr, nullptr, &si, &pi);
    }
    ~Started() {
        if (!pi.hProcess) return;
        TerminateProcess(pi.hProcess, 0);
        // TerminateProcess only starts the ending, so the wait gives the process up to five
        // seconds to be gone before its handles are closed.
        WaitForSingleObject(pi.hProcess, 5000);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
};

// wisp.exe with the given switches; its standard output as UTF-8.
std::string inspect(const std::wstring& switches) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    CreatePipe(&read, &write, &sa, 0);
    // The pipe is created with both ends inheritable; the child needs only the write end, so the
    // read end is taken out of inheritance.
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    std::string out;
    {
        Started wisp(L"\"" + folder_of_this_program() + L"..\\wisp.exe\" " + switches, write);
        // ReadFile reports the end of the pipe only when every write handle is closed. With this
        // copy left open, the loop below would never finish.
        CloseHandle(write);
        char buffer[4096];
        DWORD n = 0;
        while (ReadFile(read, buffer, sizeof buffer, &n, nullptr) && n > 0) out.append(buffer, n);
        // The output is read before this wait, since a child blocked on a full pipe could not
        // exit.
        WaitForSingleObject(wisp.pi.hProcess, 10000);
    }
    CloseHandle(read);
    return out;
}

TEST(Inspector, TreeAndPointerAgainstNotepad) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring file = std::wstring(temp) + L"wsp-inspect.txt";
    // The file has to exist beforehand, or notepad would ask whether to create it instead of
    // showing the expected title.
    CloseHandle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    Started notepad(L"notepad.exe \"" + file + L"\"");
    ASSERT_TRUE(notepad.pi.hProcess);
    HWND w = nullptr;
    // 200 tries of 50 ms give notepad about ten seconds to show its window.
    for (int i = 0; i < 200 && !w; ++i) {
        w = FindWindowW(L"Notepad", L"wsp-inspect.txt - Notepad");
        if (!w) Sleep(50);
    }
    ASSERT_TRUE(w);
    wchar_t handle[16];
    wsprintfW(handle, L"0x%08X", unsigned(reinterpret_cast<uintptr_t>(w)));
    // The text is always ten characters, 0x and eight digits, as in 0x00010234. All are ASCII, so
    // copying them one by one into a narrow string is exact.
    std::string want(handle, handle + 10);

    std::string tree = inspect(L"/inspect");
    size_t at = tree.find("[title:wsp-inspect.txt - Notepad;class:Notepad]  handle " + want);
    ASSERT_NE(at, std::string::npos) << tree;
    // The part runs up to the next line that starts with a bracket; child lines are indented and
    // do not end it. For the last window find returns npos, and substr then stops at the end of
    // the text.
    std::string below = tree.substr(at, tree.find("\n[", at) - at);
    EXPECT_NE(below.find("\n    Edit1  [class:Edit;id:"), std::string::npos) << below;
    EXPECT_NE(below.find("\n    msctls_statusbar321  [class:msctls_statusbar32;id:"), std::string::npos) << below;
    EXPECT_NE(below.find("visible  enabled"), std::string::npos) << below;

    SetForegroundWindow(w);
    RECT r{};
    GetWindowRect(FindWindowExW(w, nullptr, L"Edit", nullptr), &r);
    // The pointer must rest on the edit control before the second run starts. The middle is used:
    // edges at 100 and 500 give 300.
    SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    std::string pointer = inspect(L"/inspect pointer 1");
    EXPECT_NE(pointer.find("[title:wsp-inspect.txt - Notepad;class:Notepad]  handle " + want), std::string::npos) << pointer;
    EXPECT_NE(pointer.find("\n    Edit1  [class:Edit;id:"), std::string::npos) << pointer;
    DeleteFileW(file.c_str());
}

}  // namespace
#endif
