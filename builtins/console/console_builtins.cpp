// Console built-ins: a value's bytes, or its text in the ANSI code page (UTF-8 with the run
// option consoleUtf8), to standard output or error; what arrived on standard input, as bytes or text.
#include "builtins/api.h"
#include "engine/script_runner.h"
#include "platform/platform.h"
#include "platform/std_input.h"

namespace wisp {

namespace {

uint32_t console_code_page(const ScriptRunner& runner) {
    return runner.options.consoleUtf8 ? platform::kCodePageUtf8 : platform::kCodePageAnsi;
}

template <bool ToError>
int32_t console_write(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    const Variant& data = args[0];
    if (const BinaryBlock* bytes = data.binary()) {
        result.set_int32(int32_t(platform::write_std_bytes(ToError, bytes->bytes(), bytes->size())));
        return kBuiltinDone;
    }
    const WString& text = data.text();
    ByteString encoded = platform::encode_code_page(console_code_page(runner), text.c_str(), text.length());
    result.set_int32(int32_t(platform::write_std_bytes(ToError, encoded.c_str(), encoded.length())));
    if (runner.host->debugEcho) platform::debug_output(text);
    return kBuiltinDone;
}

// Arguments: peek (the data stays pending), raw (bytes instead of text).
int32_t console_read_input(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    result.set_text(WString());
    bool peek = args.size() > 0 && args[0].to_bool();
    bool raw = args.size() > 1 && args[1].to_bool();
    ByteString bytes;
    switch (platform::std_input_take(bytes, peek)) {
        case platform::StdInput::Missing: set_call_error(runner, 2); return kBuiltinDone;
        case platform::StdInput::Ended: set_call_error(runner, 1); return kBuiltinDone;
        case platform::StdInput::Open: break;
    }
    set_call_extended(runner, bytes.length());
    if (raw) result.set_binary(bytes.c_str(), uint32_t(bytes.length()));
    else result.set_text(platform::decode_code_page(console_code_page(runner), bytes.c_str(), bytes.length()));
    return kBuiltinDone;
}

}  // namespace

void install_console_builtins() {
    static constexpr BuiltinBinding kBindings[] = {
        {BuiltinRole::console_read_input, console_read_input},
        {BuiltinRole::console_write_out, console_write<false>},
        {BuiltinRole::console_write_err, console_write<true>},
    };
    install_builtins(BuiltinGroup::console, kBindings);
}

}  // namespace wisp
