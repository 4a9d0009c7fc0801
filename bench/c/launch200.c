/* Starting a trivial child and waiting for it, 200 times; prints how many ended with 0. */
#include <stdio.h>
#include "child_path.h"
#ifndef _WIN32
#include <spawn.h>
#include <sys/wait.h>
/* Runs the children strictly one after another: each is started, waited for and checked before the
   next. A child that cannot be started is skipped and lowers the printed count instead of ending
   the program. */
extern char** environ;
#endif

int main(void) {
    int runs = 200; /* size */
    int n = 0;
#ifdef _WIN32
    char command[MAX_PATH + 64];
    child_command(command, sizeof command, "exit 0");
    for (int i = 0; i < runs; ++i) {
        STARTUPINFOA startup = {sizeof startup};
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_SHOWNORMAL;
        PROCESS_INFORMATION info;
        if (!CreateProcessA(NULL, command, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &info)) continue;
        CloseHandle(info.hThread);
        WaitForSingleObject(info.hProcess, INFINITE);
        /* Starts as a failure, so a child whose exit code cannot be read is not counted. */
        DWORD code = 1;
        GetExitCodeProcess(info.hProcess, &code);
        CloseHandle(info.hProcess);
        if (code == 0) ++n;
    }
#else
    char* argv[] = {"/bin/true", NULL};
    for (int i = 0; i < runs; ++i) {
        pid_t pid;
        int status;
        if (posix_spawn(&pid, argv[0], NULL, NULL, argv, environ) != 0) continue;
        waitpid(pid, &status, 0);
        /* WEXITSTATUS has a meaning only after a normal exit; a child ended by a signal is not
           counted. */
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) ++n;
    }
#endif
    printf("%d\n", n);
    return 0;
}
