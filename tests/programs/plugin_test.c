/* The plug-in tests' library: a sum over numbers, a text echo, a result-less function that
   reports error values, and a row whose export is missing. */
#include <stdio.h>
#include <string.h>

#include "../../docs/wisp_plugin.h"

/* Serves a plug-in host from a few statics: WispPluginInit hands over the function table, an
   export writes its value into the one shared g_result, and the host gives that pointer back
   through WispPluginRelease. hand_out counts up and the release counts down, and PlugSum and
   PlugFail report the balance through *extended. As there is a single slot, a new result
   overwrites the one before it. */
static const WispPluginFunction kFunctions[] = {
    {"PlugSum", 1, 2},
    {"PlugDescribe", 1, 1},
    {"PlugFail", 0, 0},
    {"PlugMissing", 0, 0},
};

static WispPluginValue g_result;
static char g_text[256];
int g_outstanding = 0; /* results handed out and not yet released */

/* The 4 must match the rows of kFunctions, since the caller gets a bare pointer with no end mark. */
__declspec(dllexport) void __cdecl WispPluginInit(int32_t* count, const WispPluginFunction** functions) {
    *count = 4;
    *functions = kFunctions;
}

__declspec(dllexport) void __cdecl WispPluginRelease(WispPluginValue* result) {
    /* Only the shared slot counts, so another pointer leaves the balance unchanged. */
    if (result == &g_result) --g_outstanding;
}

static WispPluginValue* hand_out(void) {
    ++g_outstanding;
    return &g_result;
}

__declspec(dllexport) void __cdecl PlugSum(int32_t count, const WispPluginValue* args, WispPluginValue** result,
                                           int32_t* error, int32_t* extended) {
    double sum = 0;
    for (int32_t i = 0; i < count; ++i) {
        /* Values of other types add nothing, and a count of 0 gives 0.0. */
        if (args[i].type == WISP_PLUGIN_INT32) sum += args[i].value.i32;
        else if (args[i].type == WISP_PLUGIN_INT64) sum += (double)args[i].value.i64;
        else if (args[i].type == WISP_PLUGIN_DOUBLE) sum += args[i].value.f64;
    }
    g_result.type = WISP_PLUGIN_DOUBLE;
    g_result.value.f64 = sum;
    *result = hand_out();
    (void)error;
    *extended = g_outstanding;
}

/* "type:value" of its argument, as a text. */
__declspec(dllexport) void __cdecl PlugDescribe(int32_t count, const WispPluginValue* args, WispPluginValue** result,
                                                int32_t* error, int32_t* extended) {
    (void)count, (void)error, (void)extended;
    /* snprintf cuts the text to 255 characters, prefix included, and still ends it with a null. */
    if (args[0].type == WISP_PLUGIN_TEXT) snprintf(g_text, sizeof g_text, "4:%s", args[0].value.text);
    else if (args[0].type == WISP_PLUGIN_INT64) snprintf(g_text, sizeof g_text, "2:%lld", (long long)args[0].value.i64);
    else if (args[0].type == WISP_PLUGIN_DOUBLE) snprintf(g_text, sizeof g_text, "3:%g", args[0].value.f64);
    else snprintf(g_text, sizeof g_text, "%d:%d", (int)args[0].type, (int)args[0].value.i32);
    g_result.type = WISP_PLUGIN_TEXT;
    g_result.value.text = g_text;
    *result = hand_out();
}

/* Leaves *result untouched and skips hand_out, so a failed call adds nothing to release. */
__declspec(dllexport) void __cdecl PlugFail(int32_t count, const WispPluginValue* args, WispPluginValue** result,
                                            int32_t* error, int32_t* extended) {
    (void)count, (void)args, (void)result;
    *error = 7;
    *extended = g_outstanding;
}
