// File and search handles: 10,000 open and close cycles leave the process's handle count and
// memory where they were. Installing a file from the container of a compiled script.
#include <gtest/gtest.h>

#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <dirent.h>
#include <unistd.h>

#include <fstream>
#endif

#include "builtins/api.h"
#include "engine/script_runner.h"
#include "frontend/container.h"
#include "temp_folder.h"
#include "tests/unit/builtin_call.h"

namespace wisp {
namespace {

// Open system handles (descriptors) of this process.
long open_handles() {
#ifdef _WIN32
    DWORD n = 0;
    GetProcessHandleCount(GetCurrentProcess(), &n);
    return long(n);
#else
    long n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
#endif
}

// Memory in use by the process, in bytes.
long memory_in_use() {
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS c{};
    GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c);
    return long(c.PagefileUsage);
#else
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
#endif
}

using testing_support::call;

// One file open, read, close and one search open, step, close.
void cycle(ScriptRunner& runner, const WString& file, const WString& pattern) {
    Variant h = call(runner, BuiltinRole::file_handle_open, {Variant::from_text(file)});
    ASSERT_EQ(h.to_int32(), 1);  // the freed slot is taken again
    call(runner, BuiltinRole::file_handle_read_line, {h});
    ASSERT_EQ(call(runner, BuiltinRole::file_handle_close, {h}).to_int32(), 1);
    Variant s = call(runner, BuiltinRole::file_search_first, {Variant::from_text(pattern)});
    ASSERT_EQ(s.to_int32(), 1);
    call(runner, BuiltinRole::file_search_next, {s});
    ASSERT_EQ(call(runner, BuiltinRole::file_handle_close, {s}).to_int32(), 1);
}

TEST(FileHandles, TenThousandCyclesStayFlat) {
    testing_support::TempFolder folder;
    WString file = folder.write("a.txt", "line one\r\nline two\r\n");
    WString pattern = folder.path("*.txt");
    ScriptRunner runner;
    for (int i = 0; i < 200; ++i) cycle(runner, file, pattern);  // warm the allocator and caches
    long handles = open_handles(), memory = memory_in_use();
    for (int i = 0; i < 10000; ++i) {
        cycle(runner, file, pattern);
        if (HasFatalFailure()) return;
    }
    EXPECT_LE(open_handles(), handles + 2);
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer holds freed memory back on purpose
    EXPECT_LT(memory_in_use() - memory, 1 << 20);
#endif
    runner.teardown();
}

// A compiled script's install call writes the container's entry, replacing a file only with
// the overwrite flag; an entry the container lacks reports its code.
TEST(FileInstall, ExtractsTheContainersEntry) {
    testing_support::TempFolder folder;
    container::Entry entry;
    entry.name = WString(u"data.bin");
    entry.data = {0, 1, 2, 255};
    std::vector<uint8_t> bytes = container::build_container({entry});
    WString box = folder.write("program.exe", std::string(bytes.begin(), bytes.end()));
    folder.write("out/keep.txt", "");
    ScriptRunner runner;
    runner.host->launchMode = LAUNCH_NAMED_FILE;
    runner.host->scriptPath = box;
    auto install = [&](const WString& dest, int32_t flags) {
        return call(runner, BuiltinRole::file_install,
                    {Variant::from_text(WString(u"data.bin")), Variant::from_text(dest), Variant::from_int32(flags)})
            .to_int32();
    };
    EXPECT_EQ(install(folder.path("out"), 0), 1);  // a folder takes the entry's name
    EXPECT_EQ(folder.read("out/data.bin"), std::string("\0\1\2\xFF", 4));
    EXPECT_EQ(install(folder.path("out/data.bin"), 0), 0);
    EXPECT_EQ(install(folder.path("out/data.bin"), 1), 1);
    EXPECT_EQ(call(runner, BuiltinRole::file_install,
                   {Variant::from_text(WString(u"missing.bin")), Variant::from_text(folder.path("out"))})
                  .to_int32(),
              0);
}

}  // namespace
}  // namespace wisp
