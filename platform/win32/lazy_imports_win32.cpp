// Lazily bound imports: the system libraries that only some families need load at first use.
//
// Each row defines the import slot the compiler calls through (`__imp__Name@bytes`), so the
// linker takes it instead of the import library's. The slot starts at a stub that loads the
// library, looks the function up, stores it in the slot and jumps to it; later calls go
// straight through. A function of these libraries that has no row still links, through the
// import library, and then its library loads at start-up again (`objdump -p wisp.exe` shows
// which libraries the program imports).
#include <windows.h>

#include <cstdio>

namespace {

#define WISP_LAZY_LIBRARIES(X) X(comctl32) X(comdlg32) X(mpr) X(ole32) X(oleaut32) X(userenv) X(wininet) X(winmm) X(ws2_32)

// library, function, bytes of arguments (the stdcall decoration)
#define WISP_LAZY_IMPORTS(X) \
    X(comctl32,  DefSubclassProc,         16) \
    X(comctl32,  ImageList_BeginDrag,     16) \
    X(comctl32,  ImageList_Create,        20) \
    X(comctl32,  ImageList_Destroy,        4) \
    X(comctl32,  ImageList_DragEnter,     12) \
    X(comctl32,  ImageList_DragLeave,      4) \
    X(comctl32,  ImageList_DragMove,       8) \
    X(comctl32,  ImageList_EndDrag,        0) \
    X(comctl32,  ImageList_ReplaceIcon,   12) \
    X(comctl32,  InitCommonControlsEx,     4) \
    X(comctl32,  RemoveWindowSubclass,    12) \
    X(comctl32,  SetWindowSubclass,       16) \
    X(comdlg32,  GetOpenFileNameW,         4) \
    X(comdlg32,  GetSaveFileNameW,         4) \
    X(mpr,       WNetAddConnection2W,     16) \
    X(mpr,       WNetCancelConnection2W,  12) \
    X(mpr,       WNetGetConnectionW,      12) \
    X(mpr,       WNetUseConnectionW,      32) \
    X(ole32,     CLSIDFromProgID,          8) \
    X(ole32,     CLSIDFromString,          8) \
    X(ole32,     CoCreateInstance,        20) \
    X(ole32,     CoCreateInstanceEx,      24) \
    X(ole32,     CoInitialize,             4) \
    X(ole32,     CoInitializeEx,           8) \
    X(ole32,     CoInitializeSecurity,    36) \
    X(ole32,     CoSetProxyBlanket,       32) \
    X(ole32,     CoTaskMemFree,            4) \
    X(ole32,     CoUninitialize,           0) \
    X(ole32,     CreateBindCtx,            8) \
    X(ole32,     CreateStreamOnHGlobal,   12) \
    X(ole32,     IIDFromString,            8) \
    X(ole32,     MkParseDisplayName,      16) \
    X(ole32,     OleInitialize,            4) \
    X(ole32,     ProgIDFromCLSID,          8) \
    X(ole32,     StringFromGUID2,         12) \
    X(oleaut32,  GetActiveObject,         12) \
    X(oleaut32,  LoadRegTypeLib,          20) \
    X(oleaut32,  OleLoadPicture,          20) \
    X(oleaut32,  SafeArrayAccessData,      8) \
    X(oleaut32,  SafeArrayCreate,         12) \
    X(oleaut32,  SafeArrayCreateVector,   12) \
    X(oleaut32,  SafeArrayDestroy,         4) \
    X(oleaut32,  SafeArrayGetDim,          4) \
    X(oleaut32,  SafeArrayGetElemsize,     4) \
    X(oleaut32,  SafeArrayGetLBound,      12) \
    X(oleaut32,  SafeArrayGetUBound,      12) \
    X(oleaut32,  SafeArrayUnaccessData,    4) \
    X(oleaut32,  SysAllocString,           4) \
    X(oleaut32,  SysAllocStringLen,        8) \
    X(oleaut32,  SysFreeString,            4) \
    X(oleaut32,  SysStringLen,             4) \
    X(oleaut32,  VarR8FromDec,             8) \
    X(oleaut32,  VariantClear,             4) \
    X(oleaut32,  VariantCopy,              8) \
    X(oleaut32,  VariantCopyInd,           8) \
    X(oleaut32,  VariantInit,              4) \
    X(oleaut32,  VariantTimeToSystemTime, 12) \
    X(userenv,   CreateEnvironmentBlock,  12) \
    X(userenv,   DestroyEnvironmentBlock,  4) \
    X(userenv,   LoadUserProfileW,         8) \
    X(userenv,   UnloadUserProfile,        8) \
    X(wininet,   FtpGetFileSize,           8) \
    X(wininet,   FtpOpenFileW,            20) \
    X(wininet,   HttpOpenRequestW,        32) \
    X(wininet,   HttpQueryInfoW,          20) \
    X(wininet,   HttpSendRequestW,        20) \
    X(wininet,   InternetCloseHandle,      4) \
    X(wininet,   InternetConnectW,        32) \
    X(wininet,   InternetCrackUrlW,       16) \
    X(wininet,   InternetOpenUrlW,        24) \
    X(wininet,   InternetOpenW,           20) \
    X(wininet,   InternetQueryOptionW,    16) \
    X(wininet,   InternetReadFile,        16) \
    X(wininet,   InternetSetOptionW,      16) \
    X(winmm,     mciSendStringW,          16) \
    X(winmm,     timeGetTime,              0) \
    X(winmm,     waveOutSetVolume,         8) \
    X(ws2_32,    WSACleanup,               0) \
    X(ws2_32,    WSAGetLastError,          0) \
    X(ws2_32,    WSAStartup,               8) \
    X(ws2_32,    accept,                  12) \
    X(ws2_32,    bind,                    12) \
    X(ws2_32,    closesocket,              4) \
    X(ws2_32,    connect,                 12) \
    X(ws2_32,    gethostbyname,            4) \
    X(ws2_32,    gethostname,              8) \
    X(ws2_32,    htons,                    4) \
    X(ws2_32,    inet_addr,                4) \
    X(ws2_32,    inet_ntoa,                4) \
    X(ws2_32,    listen,                   8) \
    X(ws2_32,    ntohs,                    4) \
    X(ws2_32,    recv,                    16) \
    X(ws2_32,    recvfrom,                24) \
    X(ws2_32,    select,                  20) \
    X(ws2_32,    send,                    16) \
    X(ws2_32,    sendto,                  24) \
    X(ws2_32,    setsockopt,              20) \
    X(ws2_32,    socket,                  12) \

enum LazyLibrary {
#define WISP_LIBRARY_ENUM(lib) lib,
    WISP_LAZY_LIBRARIES(WISP_LIBRARY_ENUM)
};
const wchar_t* const kLibraryNames[] = {
#define WISP_LIBRARY_NAME(lib) L"" #lib ".dll",
    WISP_LAZY_LIBRARIES(WISP_LIBRARY_NAME)
};
HMODULE g_libraries[sizeof kLibraryNames / sizeof kLibraryNames[0]];

// The stubs: push the slot's address and go to the common resolver. `_Name@bytes` is the
// direct entry the headers that declare no import use: a jump through the slot.
#define WISP_IMPORT_STUB(lib, name, bytes)                                                  \
    extern "C" void lazy_stub_##name() asm("lazy_stub_" #name);                             \
    asm(".text\n.globl _" #name "@" #bytes "\n_" #name "@" #bytes ":\n\tjmp *__imp__" #name \
        "@" #bytes "\nlazy_stub_" #name ":\n\tpushl $__imp__" #name "@" #bytes "\n\tjmp lazy_resolve_thunk\n");
WISP_LAZY_IMPORTS(WISP_IMPORT_STUB)

}  // namespace

// The slots, under the names the compiler's calls of imported functions use.
#define WISP_IMPORT_SLOT(lib, name, bytes) \
    extern "C" void* lazy_slot_##name asm("__imp__" #name "@" #bytes); \
    void* lazy_slot_##name = reinterpret_cast<void*>(&lazy_stub_##name);
WISP_LAZY_IMPORTS(WISP_IMPORT_SLOT)

namespace {

struct ImportRow {
    LazyLibrary library;
    const char* name;
    void** slot;
};
const ImportRow kImports[] = {
#define WISP_IMPORT_ROW(lib, name, bytes) {lib, #name, &lazy_slot_##name},
    WISP_LAZY_IMPORTS(WISP_IMPORT_ROW)
};

}  // namespace

// Binds one slot and returns the function. The caller's last-error value is kept: a library
// load on the way must not change what the code reads after the call.
extern "C" void* lazy_resolve(void** slot) asm("lazy_resolve");
extern "C" void* lazy_resolve(void** slot) {
    DWORD lastError = GetLastError();
    const ImportRow* found = kImports;
    while (found->slot != slot) ++found;
    const ImportRow& row = *found;
    HMODULE& library = g_libraries[row.library];
    if (!library) library = LoadLibraryW(kLibraryNames[row.library]);
    void* function = library ? reinterpret_cast<void*>(GetProcAddress(library, row.name)) : nullptr;
    if (!function) {
        std::fprintf(stderr, "wisp: %ls has no function %s\n", kLibraryNames[row.library], row.name);
        ExitProcess(1);
    }
    *row.slot = function;
    SetLastError(lastError);
    return function;
}

// The stubs' common part: the arguments stay where the caller put them; ecx and edx are kept.
asm(".text\n"
    "lazy_resolve_thunk:\n"
    "\tpushl %ecx\n"
    "\tpushl %edx\n"
    "\tpushl 8(%esp)\n"
    "\tcall lazy_resolve\n"
    "\taddl $4, %esp\n"
    "\tpopl %edx\n"
    "\tpopl %ecx\n"
    "\taddl $4, %esp\n"
    "\tjmp *%eax\n");
