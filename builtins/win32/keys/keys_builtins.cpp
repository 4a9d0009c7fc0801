// The keys group's built-ins: typing a key sequence, or raw text, into the foreground.
#include "builtins/api.h"
#include "builtins/win32/keys/key_sender.h"

namespace wisp {

namespace {

int32_t keys_send(ScriptRunner& runner, std::span<Variant> args, Variant&) {
    if (args.size() > 1 && args[1].to_bool()) send_raw(runner, args[0].text(), nullptr);
    else send_sequence(runner, args[0].text(), nullptr);
    return kBuiltinDone;
}

}  // namespace

void install_keys_builtins() {
    static const BuiltinBinding bindings[] = {
        {BuiltinRole::keys_send, keys_send},
    };
    install_builtins(BuiltinGroup::keys, bindings);
}

}  // namespace wisp
