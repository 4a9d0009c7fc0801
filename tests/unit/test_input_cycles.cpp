// Handle cycles of the input families (wisp.exe only): 10,000 pixel captures and hotkey
// registrations leave the handle count and the memory in use flat.
#ifdef _WIN32
#include <windows.h>
#include <psapi.h>

#include "script_run.h"

namespace {

using wisp::testing_support::run;

size_t memory_in_use() {
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    // The call uses cb to tell which structure it was given. The size of the extended form, passed
    // through the base pointer type, is what gets PrivateUsage filled in.
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
    return counters.PrivateUsage;
}

DWORD handle_count() {
    DWORD count = 0;
    GetProcessHandleCount(GetCurrentProcess(), &count);
    return count;
}

TEST(InputCycles, CapturesAndHotkeysLeaveHandlesAndMemoryFlat) {
    // The %d takes the number of rounds, so the warm-up and the full run share one script.
    const char* script =
        "Function f()\nEndFunction\n"
        "For $i = 1 To %d\n"
        "PixelHash(0, 0, 7, 7, 1, 0, 1)\n"
        "HotkeyBind(\"^!{F8}\", \"f\")\nHotkeyBind(\"^!{F8}\")\n"
        "Next\nPrint(\"done\")\n";
    char warm[512], full[512];
    std::snprintf(warm, sizeof warm, script, 1000);
    std::snprintf(full, sizeof full, script, 10000);
    EXPECT_EQ(run(warm, UINT64_MAX).output, "done");
    DWORD handles = handle_count();
    size_t memory = memory_in_use();
    EXPECT_EQ(run(full, UINT64_MAX).output, "done");
    EXPECT_LE(handle_count(), handles + 2);
    // Over 10,000 rounds, 1 MiB is about 104 bytes a round, so even a small block lost each time
    // goes past it.
    EXPECT_LT(memory_in_use(), memory + 1024 * 1024);
}

}  // namespace
#endif
