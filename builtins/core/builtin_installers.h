// The groups whose built-in handlers are written: one line per group, X(group) meaning the
// group's file defines `void install_<group>_builtins()` (see builtin_call.h).
#pragma once

// Groups built into both wisp.exe and wisp-host.
#define WISP_BUILTIN_INSTALLERS(X) \
    X(runner) \
    X(errors) \
    X(main_window) \
    X(console) \
    X(strings) \
    X(regex) \
    X(arrays) \
    X(math) \
    X(conversion) \
    X(type)

// Groups built into wisp.exe only (win32Only in builtin_list.h).
#define WISP_BUILTIN_INSTALLERS_WIN32(X)
