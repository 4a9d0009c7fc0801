// The options built-in (both of its rows): reads and sets a run-time option by name.
#include "builtins/api.h"
#include "builtins/options/option_table.h"
#include "engine/script_runner.h"

namespace wisp {

namespace {

int32_t option_set(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    if (!option_access(option_table(), runner.options, args[0], args.size() > 1 ? &args[1] : nullptr, result))
        set_call_error(runner, 1);
    runner.wake_events();  // event slots that follow an option (the tray icon, event modes) see it at once
    return kBuiltinDone;
}

constexpr BuiltinBinding kBindings[] = {
    {BuiltinRole::option_set, option_set},
    {BuiltinRole::option_set_alias, option_set},
};

}  // namespace

void install_options_builtins() { install_builtins(BuiltinGroup::options, kBindings); }

}  // namespace wisp
