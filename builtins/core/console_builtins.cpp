// Console writes: a value's bytes, or its text in the ANSI code page, to standard output or error.
#include <cstdio>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "builtins/core/builtin_call.h"
#include "host/startup.h"
#include "platform/platform.h"

namespace wisp {

namespace {

// Untranslated mode for the write, the previous mode afterwards (line ends stay as written).
class BinaryMode {
public:
    explicit BinaryMode(std::FILE* stream) : stream_(stream) {
#ifdef _WIN32
        previous_ = _setmode(_fileno(stream), _O_BINARY);
#endif
    }
    ~BinaryMode() {
        std::fflush(stream_);
#ifdef _WIN32
        _setmode(_fileno(stream_), previous_ == -1 ? _O_TEXT : previous_);
#endif
    }

private:
    std::FILE* stream_;
    int previous_ = -1;
};

template <bool ToError>
int32_t console_write(ScriptRunner&, std::span<Variant> args, Variant& result) {
    std::FILE* stream = ToError ? stderr : stdout;
    BinaryMode mode(stream);
    const Variant& data = args[0];
    if (const BinaryBlock* bytes = data.binary()) {
        result.set_int32(int32_t(std::fwrite(bytes->bytes(), 1, bytes->size(), stream)));
        return kBuiltinDone;
    }
    const WString& text = data.text();
    ByteString encoded = platform::encode_code_page(platform::kCodePageAnsi, text.c_str(), text.length());
    size_t written = std::fwrite(encoded.c_str(), 1, size_t(encoded.length()), stream);
    result.set_int32(std::ferror(stream) ? -1 : int32_t(written));
    if (startup_state().debugEcho) platform::debug_output(text);
    return kBuiltinDone;
}

}  // namespace

void install_console_builtins() {
    static constexpr BuiltinBinding kBindings[] = {
        {BuiltinRole::console_write_out, console_write<false>},
        {BuiltinRole::console_write_err, console_write<true>},
    };
    install_builtins(kBindings);
}

}  // namespace wisp
