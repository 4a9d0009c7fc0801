// Test helper for cycle tests of wisp.exe: what Wine lets a process measure of itself. Its
// GetGuiResources and GetProcessHandleCount report 0, so leaks show as windows left on the
// thread, a growing working set, or handle values and table slots that keep rising.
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

// The highest table slot among 64 fresh GDI objects (brushes) or USER objects (icons): Wine
// hands freed slots out again before new ones, so the value rises only while objects leak.
inline uint32_t gdi_slot_high_water() {
    HGDIOBJ made[64];
    uint32_t high = 0;
    for (HGDIOBJ& m : made) {
        m = CreateSolidBrush(0);
        if ((uintptr_t(m) & 0xFFFF) > high) high = uint32_t(uintptr_t(m) & 0xFFFF);
    }
    for (HGDIOBJ m : made) DeleteObject(m);
    return high;
}

inline uint32_t user_slot_high_water() {
    static const BYTE andMask[4] = {0xFF, 0xFF, 0xFF, 0xFF}, xorMask[4] = {};
    HICON made[64];
    uint32_t high = 0;
    for (HICON& m : made) {
        m = CreateIcon(nullptr, 1, 1, 1, 1, andMask, xorMask);
        if ((uintptr_t(m) & 0xFFFF) > high) high = uint32_t(uintptr_t(m) & 0xFFFF);
    }
    for (HICON m : made) DestroyIcon(m);
    return high;
}

}  // namespace wisp::testing_support

#endif
