// The plugins family: plug-in libraries whose functions scripts call like their own.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "builtins/api.h"
#include "builtins/win32/foreign/foreign_call.h"
#include "builtins/win32/plugins/plugin_words.h"
#include "docs/wisp_plugin.h"
#include "engine/calls.h"
#include "errors/error_codes.h"
#include "platform/win32/win32_raii.h"

namespace wisp {

namespace {

// Lets scripts call functions that live in plug-in libraries. Opening a library runs its init
// export, which hands back a table of function rows, and the library is then kept in a numbered
// cell; closing empties that cell. Names the engine does not know arrive at the installed handler,
// which searches the open cells, converts the arguments to the plug-in's value type, calls the
// export and converts the answer back. The cells sit in the runner's slot, so opening, closing and
// calling share them, and teardown drops them.
struct PluginModule {
    win32::Library module;
    int32_t functionCount = 0;
    // Set by the plug-in's init and not copied, so the table and its names are usable only while
    // the library stays loaded.
    const WispPluginFunction* functions = nullptr;
};

struct PluginState : RunnerSlot {
    // The index is the number the script holds. A closed cell stays as null so that the others
    // keep their numbers.
    std::vector<std::unique_ptr<PluginModule>> cells;
    void teardown(ScriptRunner&) override { cells.clear(); }
};

// Measures first, then converts. The length is passed explicitly, so no terminator is written and
// none is counted; std::string adds its own. Empty or unconvertible text gives an empty string.
std::string ansi(const WString& text) {
    int n = WideCharToMultiByte(CP_ACP, 0, win32::wide(text), text.length(), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, win32::wide(text), text.length(), out.data(), n, nullptr, nullptr);
    return out;
}

int32_t plugin_open(ScriptRunner& runner, Args args, Variant& result) {
    // Stays -1 on the early returns below, where the half-built module is dropped with its
    // unique_ptr.
    result.set_int32(-1);
    auto plugin = std::make_unique<PluginModule>();
    plugin->module.reset(LoadLibraryA(ansi(args[0].text()).c_str()));
    if (!plugin->module) return kBuiltinDone;
    auto init = reinterpret_cast<WispPluginInitFn>(
        reinterpret_cast<void*>(GetProcAddress(plugin->module.get(), WISP_PLUGIN_EXPORT_INIT)));
    if (!init) return kBuiltinDone;
    init(&plugin->functionCount, &plugin->functions);
    auto& cells = runner.slot<PluginState>().cells;
    // The lowest free cell is reused: with 0 and 2 open and 1 closed, the next library gets 1.
    size_t cell = 0;
    while (cell < cells.size() && cells[cell]) ++cell;
    if (cell == cells.size()) cells.emplace_back();
    cells[cell] = std::move(plugin);
    result.set_int32(int32_t(cell));
    return kBuiltinDone;
}

int32_t plugin_close(ScriptRunner& runner, Args args, Variant& result) {
    auto& cells = runner.slot<PluginState>().cells;
    const int32_t cell = args[0].to_int32();
    // The sign is tested before the cast to size_t. An unused number, or one closed already, gives
    // false.
    const bool open = cell >= 0 && size_t(cell) < cells.size() && cells[size_t(cell)];
    if (open) cells[size_t(cell)].reset();
    result.set_bool(open);
    return kBuiltinDone;
}

void plugin_value(const Variant& value, WispPluginValue& out, std::vector<std::string>& texts) {
    out = WispPluginValue{};
    switch (value.kind()) {
    case VariantKind::Int64: out.type = WISP_PLUGIN_INT64, out.value.i64 = value.int64_payload(); break;
    case VariantKind::Double: out.type = WISP_PLUGIN_DOUBLE, out.value.f64 = value.double_payload(); break;
    case VariantKind::String:
        // The plug-in receives a pointer into `texts`, so that vector must outlive the call and
        // must not reallocate.
        texts.push_back(ansi(value.text()));
        out.type = WISP_PLUGIN_TEXT;
        out.value.text = texts.back().c_str();
        break;
    case VariantKind::Handle: out.type = WISP_PLUGIN_HANDLE, out.value.u32 = value.handle_payload(); break;
    default: out.type = WISP_PLUGIN_INT32, out.value.i32 = value.to_int32(); break;
    }
}

void script_value(const WispPluginValue& in, Variant& out) {
    switch (in.type) {
    case WISP_PLUGIN_INT64: out.set_int64(in.value.i64); break;
    case WISP_PLUGIN_DOUBLE: out.set_double(in.value.f64); break;
    // A null text pointer becomes an empty string.
    case WISP_PLUGIN_TEXT: out.set_text(in.value.text ? ansi_text(in.value.text) : WString()); break;
    case WISP_PLUGIN_HANDLE: out.set_handle(in.value.u32); break;
    default: out.set_int32(in.value.i32); break;
    }
}

bool call_plugin_function(ScriptRunner& runner, const WString& name, std::span<Variant> args, Variant& result,
                          int32_t column) {
    auto& cells = runner.slot<PluginState>().cells;
    const std::string wanted = ansi(name);
    WispPluginFunctionFn entry = nullptr;
    WispPluginReleaseFn release = nullptr;
    for (auto& plugin : cells) {
        if (!plugin || plugin->functionCount <= 0) continue;
        for (int32_t i = 0; i < plugin->functionCount; ++i) {
            const WispPluginFunction& row = plugin->functions[i];
            // Matching ignores case, and rows are tried in cell order, so the lowest open cell
            // offering the name wins.
            if (!row.name || lstrcmpiA(row.name, wanted.c_str()) != 0) continue;
            const int32_t count = int32_t(args.size());
            // Both bounds are inclusive: a row with 1 and 3 accepts one, two or three arguments.
            if (count < row.minArgs || count > row.maxArgs) runner.fail(ERR_ARGUMENT_COUNT, column);
            HMODULE module = plugin->module.get();
            // Uses the row's spelling, not the script's, because GetProcAddress is case-sensitive.
            // If the export is absent, `entry` stays null and the search moves on to the next
            // cell.
            entry = reinterpret_cast<WispPluginFunctionFn>(reinterpret_cast<void*>(GetProcAddress(module, row.name)));
            release = reinterpret_cast<WispPluginReleaseFn>(
                reinterpret_cast<void*>(GetProcAddress(module, WISP_PLUGIN_EXPORT_RELEASE)));
            break;
        }
        if (entry) break;
    }
    if (!entry) return false;
    std::vector<WispPluginValue> values(args.size());
    std::vector<std::string> texts;
    // Room for one text per argument up front: a reallocation would move short strings and leave
    // earlier c_str() pointers dangling.
    texts.reserve(args.size());
    for (size_t i = 0; i < args.size(); ++i) plugin_value(args[i], values[i], texts);
    WispPluginValue* out = nullptr;
    int32_t error = 0, extended = 0;
    entry(int32_t(args.size()), values.data(), &out, &error, &extended);
    // A plug-in that hands back no value makes the call yield 1.
    if (out) script_value(*out, result);
    else result.set_int32(1);
    // Only after script_value has read the value, since the plug-in may free it here.
    if (out && release) release(out);
    set_call_error(runner, error);
    set_call_extended(runner, extended);
    return true;
}

}  // namespace

void install_plugins_builtins() {
    install_unknown_function_handler(&call_plugin_function);
    static constexpr BuiltinBinding kBindings[] = {
        {BuiltinRole::plugin_open, plugin_open},
        {BuiltinRole::plugin_close, plugin_close},
    };
    install_builtins(BuiltinGroup::plugins, kBindings);
}

}  // namespace wisp
