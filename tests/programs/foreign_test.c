/* The foreign-call tests' DLL: both conventions, by-reference outputs, floating-point and
   64-bit results, a name with only an A form, and callbacks. Linked with --kill-at, so the
   stdcall exports carry plain names. */
#include <windows.h>
#include <stdint.h>

__declspec(dllexport) int __stdcall Add(int a, int b) { return a + b; }
__declspec(dllexport) int __cdecl AddC(int a, int b) { return a + b; }
__declspec(dllexport) int __stdcall Nothing(void) { return 7; }
__declspec(dllexport) int __stdcall Same(int a) { return a; }
__declspec(dllexport) void __stdcall Twice(int *value, double *real) { *value *= 2; *real *= 2; }
__declspec(dllexport) double __stdcall Half(double d) { return d / 2; }
__declspec(dllexport) float __stdcall Third(float f) { return f / 3; }
__declspec(dllexport) int64_t __stdcall Shift(int64_t v, int bits) { return v << bits; }
__declspec(dllexport) int __stdcall GreetA(char *out) { lstrcpyA(out, "hello"); return 5; }
__declspec(dllexport) int __stdcall WideLength(const wchar_t *s) { return lstrlenW(s); }
__declspec(dllexport) int __stdcall Bytes(unsigned char a, short b, unsigned short c) { return a * 1000000 + b * 10 + c; }

typedef int(__stdcall *StdCallback)(int, int);
typedef int(__cdecl *CdeclCallback)(int, int);
/* Calls back `times` times with (i, arg); the sum of the results. */
__declspec(dllexport) int __stdcall CallStd(StdCallback f, int times, int arg) {
    int sum = 0;
    for (int i = 0; i < times; ++i) sum += f(i, arg);
    return sum;
}
__declspec(dllexport) int __stdcall CallCdecl(CdeclCallback f, int times, int arg) {
    int sum = 0;
    for (int i = 0; i < times; ++i) sum += f(i, arg);
    return sum;
}
typedef int(__stdcall *TextCallback)(const wchar_t *, const char *);
__declspec(dllexport) int __stdcall CallText(TextCallback f) { return f(L"wide \x20ac", "ansi"); }
/* A structure {char tag; int value; double real; wchar_t name[8]} filled in. */
struct Record { char tag; int value; double real; wchar_t name[8]; };
__declspec(dllexport) int __stdcall FillRecord(struct Record *r) {
    r->tag = 'Q';
    r->value = -42;
    r->real = 2.5;
    lstrcpyW(r->name, L"filled");
    return sizeof *r;
}
