/* A trivial exported function called a million times through a pointer found at run time:
   the test DLL's Same (Windows), libc's abs (Linux); prints the sum. */
#include <stdio.h>
#include <string.h>
#ifdef _WIN32
#include <windows.h>
typedef int(__stdcall *Same)(int);
#else
#include <dlfcn.h>
typedef int (*Same)(int);
#endif

int main(void) {
#ifdef _WIN32
    /* build/bench/c/native1m.exe -> build/win32/tests/wisp-foreign-test.dll */
    char path[MAX_PATH + 64];
    GetModuleFileNameA(NULL, path, MAX_PATH);
    for (int up = 0; up < 3; ++up) *strrchr(path, '\\') = 0;
    strcat(path, "\\win32\\tests\\wisp-foreign-test.dll");
    volatile Same same = (Same)(void*)GetProcAddress(LoadLibraryA(path), "Same");
#else
    volatile Same same = (Same)dlsym(RTLD_DEFAULT, "abs");
#endif
    int calls = 1000000; /* size */
    long long sum = 0;
    for (int i = 1; i <= calls; ++i) sum += same(i);
    printf("%lld\n", sum);
    return 0;
}
