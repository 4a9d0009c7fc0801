/* The path of a scratch file in the temporary folder, named for the workload and this process. */
#include <stdio.h>
#include <stdlib.h>
#ifdef _WIN32
#include <windows.h>
#define PROCESS_ID ((unsigned)GetCurrentProcessId())
#else
#include <unistd.h>
#define PROCESS_ID ((unsigned)getpid())
#endif

static void temp_file_path(char* path, size_t size, const char* workload) {
    const char* dir = getenv("TEMP");
    snprintf(path, size, "%s/wisp_bench_%s_c_%u.txt", dir ? dir : "/tmp", workload, PROCESS_ID);
}
