/* Reading 10 MB from a child's standard output; prints the byte count. */
#include <stdio.h>
#include "child_path.h"

/* Starts a child that writes the wanted number of bytes, then reads pieces of up to 64 KB until
   the stream ends and adds up their lengths. On Windows the pipe is set up by hand; elsewhere
   popen does it. */
int main(void) {
    long size = 10485760; /* size */
    long total = 0;
    static char buffer[65536];
#ifdef _WIN32
    char command[MAX_PATH + 64], arguments[64];
    snprintf(arguments, sizeof arguments, "write %ld 0", size);
    child_command(command, sizeof command, arguments);
    HANDLE read, write, childWrite;
    CreatePipe(&read, &write, NULL, 0);
    /* Both pipe ends are created non-inheritable, so this inheritable duplicate of the write end
       is the only one of them the child receives. */
    DuplicateHandle(GetCurrentProcess(), write, GetCurrentProcess(), &childWrite, 0, TRUE, DUPLICATE_SAME_ACCESS);
    CloseHandle(write);
    STARTUPINFOA startup = {sizeof startup};
    startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    startup.wShowWindow = SW_HIDE;
    startup.hStdOutput = childWrite;
    startup.hStdInput = startup.hStdError = NULL;
    PROCESS_INFORMATION info;
    if (!CreateProcessA(NULL, command, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &info)) return 1;
    /* Must come before the reading: while this process holds a write end, ReadFile would wait for
       more data after the child ends. */
    CloseHandle(childWrite);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    DWORD got;
    while (ReadFile(read, buffer, sizeof buffer, &got, NULL) && got > 0) total += got;
    CloseHandle(read);
#else
    char command[64];
    snprintf(command, sizeof command, "head -c %ld /dev/zero", size);
    FILE* child = popen(command, "r");
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, child)) > 0) total += (long)got;
    pclose(child);
#endif
    printf("%ld\n", total);
    return 0;
}
