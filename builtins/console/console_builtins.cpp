// Console writes: a value's bytes, or its text in the ANSI code page, to standard output or error.
#include "builtins/api.h"
#include "platform/platform.h"

namespace wisp {

namespace {

template <bool ToError>
int32_t console_write(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    const Variant& data = args[0];
    if (const BinaryBlock* bytes = data.binary()) {
        result.set_int32(int32_t(platform::write_std_bytes(ToError, bytes->bytes(), bytes->size())));
        return kBuiltinDone;
    }
    const WString& text = data.text();
    ByteString encoded = platform::encode_code_page(platform::kCodePageAnsi, text.c_str(), text.length());
    result.set_int32(int32_t(platform::write_std_bytes(ToError, encoded.c_str(), encoded.length())));
    if (runner.host->debugEcho) platform::debug_output(text);
    return kBuiltinDone;
}

}  // namespace

void install_console_builtins() {
    static constexpr BuiltinBinding kBindings[] = {
        {BuiltinRole::console_write_out, console_write<false>},
        {BuiltinRole::console_write_err, console_write<true>},
    };
    install_builtins(BuiltinGroup::console, kBindings);
}

}  // namespace wisp
