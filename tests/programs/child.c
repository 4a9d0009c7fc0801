/* A child program for the process tests: one mode per run, chosen by the first argument.

   wisp-child echo             copies standard input to standard output until end of input
   wisp-child write OUT ERR    writes OUT bytes to standard output and ERR to standard error,
                               alternating 64 KiB pieces, so both pipes must be drained at once
   wisp-child say OUT ERR      writes the text OUT to standard output and ERR to standard error
   wisp-child cwd              writes the working folder to standard output
   wisp-child exit CODE        ends with CODE (decimal or 0x hex, full 32 bits)
   wisp-child sleep MS         sleeps MS milliseconds, then ends with 0
   wisp-child handles          writes the handle count of its parent process to standard output */
#include <windows.h>
#include <tlhelp32.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void put(DWORD which, const char* bytes, DWORD n) {
    DWORD done = 0;
    while (n > 0 && WriteFile(GetStdHandle(which), bytes, n, &done, NULL) && done > 0) {
        bytes += done;
        n -= done;
    }
}

static void write_both(unsigned long out, unsigned long err) {
    static char piece[65536];
    memset(piece, 'x', sizeof piece);
    while (out > 0 || err > 0) {
        DWORD o = out < sizeof piece ? out : sizeof piece;
        DWORD e = err < sizeof piece ? err : sizeof piece;
        put(STD_OUTPUT_HANDLE, piece, o);
        put(STD_ERROR_HANDLE, piece, e);
        out -= o;
        err -= e;
    }
}

static DWORD parent_id(void) {
    DWORD self = GetCurrentProcessId(), parent = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof entry;
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    if (Process32First(snapshot, &entry)) {
        do {
            if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
        } while (Process32Next(snapshot, &entry));
    }
    CloseHandle(snapshot);
    return parent;
}

static void put_handle_count(void) {
    char text[32];
    DWORD count = 0;
    HANDLE parent = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, parent_id());
    if (parent) {
        GetProcessHandleCount(parent, &count);
        CloseHandle(parent);
    }
    put(STD_OUTPUT_HANDLE, text, (DWORD)sprintf(text, "%lu", count));
}

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    if (!strcmp(mode, "echo")) {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, NULL) && got > 0)
            put(STD_OUTPUT_HANDLE, buffer, got);
    } else if (!strcmp(mode, "write") && argc > 3) {
        write_both(strtoul(argv[2], NULL, 0), strtoul(argv[3], NULL, 0));
    } else if (!strcmp(mode, "say") && argc > 3) {
        put(STD_OUTPUT_HANDLE, argv[2], (DWORD)strlen(argv[2]));
        put(STD_ERROR_HANDLE, argv[3], (DWORD)strlen(argv[3]));
    } else if (!strcmp(mode, "cwd")) {
        char folder[MAX_PATH];
        DWORD n = GetCurrentDirectoryA(MAX_PATH, folder);
        put(STD_OUTPUT_HANDLE, folder, n);
    } else if (!strcmp(mode, "handles")) {
        put_handle_count();
    } else if (!strcmp(mode, "exit") && argc > 2) {
        ExitProcess((UINT)strtoul(argv[2], NULL, 0));
    } else if (!strcmp(mode, "sleep") && argc > 2) {
        Sleep(strtoul(argv[2], NULL, 0));
    } else {
        return 2;
    }
    return 0;
}
