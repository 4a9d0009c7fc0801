/* The interface of Wisp plug-in libraries (32-bit DLLs loaded with PluginOpen).

   A plug-in exports, with plain names (link with --kill-at or a .def file) and the caller-cleans
   (cdecl) convention:
     WispPluginInit      reports the function table (required);
     WispPluginRelease   takes back a result record a function handed out (optional);
     one export per table row, named like the row.
   Everything runs on the script's thread. */
#ifndef WISP_PLUGIN_H
#define WISP_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    WISP_PLUGIN_INT32 = 1,   /* value.i32 */
    WISP_PLUGIN_INT64 = 2,   /* value.i64 */
    WISP_PLUGIN_DOUBLE = 3,  /* value.f64 */
    WISP_PLUGIN_TEXT = 4,    /* value.text: a NUL-terminated text in the ANSI code page */
    WISP_PLUGIN_HANDLE = 5   /* value.u32 */
};

/* An argument or result: 16 bytes. */
typedef struct WispPluginValue {
    int32_t type;
    int32_t unused;
    union {
        int32_t i32;
        uint32_t u32;
        int64_t i64;
        double f64;
        const char* text;
    } value;
} WispPluginValue;

/* One row of the function table: 12 bytes. The table stays the plug-in's memory. */
typedef struct WispPluginFunction {
    const char* name; /* also the name of the function's export; scripts call it in any case */
    int32_t minArgs;
    int32_t maxArgs;
} WispPluginFunction;

/* Stores the row count and the address of the first row (both preset to 0). */
typedef void (__cdecl* WispPluginInitFn)(int32_t* count, const WispPluginFunction** functions);
/* Takes back a result record. */
typedef void (__cdecl* WispPluginReleaseFn)(WispPluginValue* result);
/* A function: its arguments (valid during the call only), the result pointer to set to a record
   of the plug-in's (left null, the script gets 1), and the script's error and extended values
   (preset 0). */
typedef void (__cdecl* WispPluginFunctionFn)(int32_t count, const WispPluginValue* args, WispPluginValue** result,
                                                int32_t* error, int32_t* extended);

#ifdef __cplusplus
}
#endif

#endif
