/* Runs a command on the Windows side and records its full 32-bit exit code, which a Linux
   shell would cut to the low byte.

   wisp-launch.exe TIMEOUT_MS EXIT_FILE COMMAND_LINE...

   Everything after EXIT_FILE is passed to CreateProcessW unchanged, with this process's standard
   handles. When the command ends, EXIT_FILE receives its exit code in decimal (0..4294967295);
   after TIMEOUT_MS it is terminated and EXIT_FILE receives "timeout". The launcher's own exit
   code is 0, or 2 when it cannot do its job. */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>

/* Skips one command-line token (the first two tokens are plain or simply quoted). */
static const wchar_t* skip_token(const wchar_t* s, wchar_t* out, size_t outSize) {
    size_t n = 0;
    int quoted = 0;
    while (*s == L' ' || *s == L'\t') ++s;
    for (; *s && (quoted || (*s != L' ' && *s != L'\t')); ++s) {
        if (*s == L'"') { quoted = !quoted; continue; }
        if (out && n + 1 < outSize) out[n++] = *s;
    }
    if (out && outSize) out[n] = 0;
    while (*s == L' ' || *s == L'\t') ++s;
    return s;
}

static int fail(const char* what) {
    fprintf(stderr, "wisp-launch: %s (error %lu)\n", what, GetLastError());
    return 2;
}

int wmain(void) {
    wchar_t timeoutText[32], exitFile[MAX_PATH * 2];
    const wchar_t* rest = skip_token(GetCommandLineW(), NULL, 0);
    rest = skip_token(rest, timeoutText, sizeof timeoutText / sizeof *timeoutText);
    rest = skip_token(rest, exitFile, sizeof exitFile / sizeof *exitFile);
    if (!*rest) {
        fputs("usage: wisp-launch TIMEOUT_MS EXIT_FILE COMMAND_LINE...\n", stderr);
        return 2;
    }
    DWORD timeout = wcstoul(timeoutText, NULL, 10);

    size_t length = wcslen(rest) + 1;
    wchar_t* commandLine = malloc(length * sizeof *commandLine);
    if (!commandLine) return fail("out of memory");
    memcpy(commandLine, rest, length * sizeof *commandLine);

    STARTUPINFOW si = {sizeof si};
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi;
    if (!CreateProcessW(NULL, commandLine, NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi))
        return fail("cannot start the command");
    free(commandLine);

    char result[32];
    if (WaitForSingleObject(pi.hProcess, timeout ? timeout : INFINITE) == WAIT_TIMEOUT) {
        TerminateProcess(pi.hProcess, 0xDEAD);
        WaitForSingleObject(pi.hProcess, 5000);
        strcpy(result, "timeout");
    } else {
        DWORD code = 0;
        if (!GetExitCodeProcess(pi.hProcess, &code)) return fail("no exit code");
        snprintf(result, sizeof result, "%lu", (unsigned long)code);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);

    HANDLE file = CreateFileW(exitFile, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return fail("cannot write the exit file");
    DWORD written;
    WriteFile(file, result, (DWORD)strlen(result), &written, NULL);
    CloseHandle(file);
    return 0;
}
