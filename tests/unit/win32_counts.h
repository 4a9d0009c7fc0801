// Test helper for cycle tests of wisp.exe: what Wine lets a process measure of itself. Its
// GetGuiResources and GetProcessHandleCount report 0, so leaks show as windows left on the
// thread, a growing working set, or handle values that keep rising.
#pragma once
#ifdef _WIN32

#include <windows.h>
#include <psapi.h>

#include <cstdint>

namespace wisp::testing_support {

inline BOOL CALLBACK count_window(HWND, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

inline int thread_window_count() {
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), count_window, reinterpret_cast<LPARAM>(&count));
    return count;
}

inline int64_t working_set_bytes() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return int64_t(counters.WorkingSetSize);
}

// The value the next kernel handle gets: it rises only while handles leak.
inline uintptr_t next_handle_value() {
    HANDLE probe = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    CloseHandle(probe);
    return reinterpret_cast<uintptr_t>(probe);
}

}  // namespace wisp::testing_support

#endif
