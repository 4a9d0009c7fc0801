// Environment built-ins: read, set or remove a variable of this process, and the broadcast.
#include "builtins/settings/environment_builtins.h"

#include "platform/environment.h"
#include "platform/platform.h"

namespace wisp {

namespace {
constexpr int32_t kEnvironmentValueUnits = 32767;  // the buffer of one value, terminator included
}

int32_t env_variable_read(ScriptRunner&, std::span<Variant> args, Variant& result) {
    WString value;
    if (!platform::get_environment(args[0].text(), value) || value.length() >= kEnvironmentValueUnits) value.clear();
    result.set_text(std::move(value));
    return kBuiltinDone;
}

int32_t env_variable_write(ScriptRunner&, std::span<Variant> args, Variant& result) {
    WString value = args.size() > 1 ? args[1].text() : WString();
    result.set_int32(platform::set_environment(args[0].text(), args.size() > 1 ? &value : nullptr) ? 1 : 0);
    return kBuiltinDone;
}

int32_t env_change_broadcast(ScriptRunner& runner, std::span<Variant>, Variant& result) {
    if (!platform::broadcast_environment_change()) {
        set_call_error(runner, 1);
        result.set_int32(0);
    }
    return kBuiltinDone;
}

}  // namespace wisp
