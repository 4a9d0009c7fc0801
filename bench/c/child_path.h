/* The test child for the process workloads: build/win32/tests/wisp-child.exe, found from this
   program's own place in build/bench/c/ (Windows), or a system program (Linux). */
#ifdef _WIN32
#include <windows.h>
#include <stdio.h>
#include <string.h>

/* A GUI program (as wisp.exe is) has no console: its console children each get one of their own. */
static void child_command(char* out, size_t size, const char* arguments) {
    char self[MAX_PATH];
    GetModuleFileNameA(NULL, self, MAX_PATH);
    for (int up = 0; up < 3; ++up) *strrchr(self, '\\') = 0;
    snprintf(out, size, "\"%s\\win32\\tests\\wisp-child.exe\" %s", self, arguments);
    FreeConsole();
}
#endif
