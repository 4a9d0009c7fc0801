// The stream built-ins: read a started program's output and error, write its input, drop its pipes.
#include "builtins/win32/processes/process_builtins.h"

#include "builtins/win32/processes/process_pipes.h"
#include "platform/platform.h"

namespace wisp {

namespace {

// Lets a script exchange data with a started program, whose PipeSet is looked up by process
// identifier in the runner's ProcessState. Reading and writing share one pattern: find the set,
// refresh it with status, do the transfer, then prune. They report error 2 when no set has the
// identifier and error 1 when the set lacks the wanted stream. The set pointer must not be used
// after prune, which may destroy the set.
DWORD process_id_argument(const Variant& v) { return DWORD(v.to_int64()); }

template <bool ErrorStream>
int32_t read_stream(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    result.set_text(WString());
    ProcessState& state = runner.slot<ProcessState>();
    PipeSet* set = state.find(process_id_argument(args[0]));
    if (!set) {
        set_call_error(runner, 2);
        return kBuiltinDone;
    }
    const uint32_t status = set->status();
    // An open bit also guarantees that the reader pointer used below is not null. With merged
    // streams the error bit is never set, so reading errors gives error 1 and the text arrives
    // through output.
    if (!(status & (ErrorStream ? 0x4u : 0x2u))) {
        set_call_error(runner, 1);
    } else {
        const bool peek = args.size() > 1 && args[1].to_bool();
        const bool raw = args.size() > 2 && args[2].to_bool();
        std::vector<char> bytes = (ErrorStream ? set->error : set->output)->take(peek);
        if (raw) result.set_binary(bytes.data(), uint32_t(bytes.size()));
        else result.set_text(platform::decode_code_page(platform::kCodePageAnsi, bytes.data(), int32_t(bytes.size())));
        // Counts bytes, not characters, also when the result is decoded text.
        set_call_extended(runner, int32_t(bytes.size()));
    }
    state.prune();
    return kBuiltinDone;
}

int32_t process_write_input(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    result.set_int32(0);
    ProcessState& state = runner.slot<ProcessState>();
    PipeSet* set = state.find(process_id_argument(args[0]));
    if (!set) {
        set_call_error(runner, 2);
        return kBuiltinDone;
    }
    set->status();
    if (args.size() < 2) {
        // A call with only the identifier closes the script's end, which lets the program see the
        // end of its input.
        set->input.reset();
        result.set_int32(1);
    } else if (!set->input) {
        set_call_error(runner, 1);
    } else {
        // Declared out here because bytes points into it until WriteFile has returned.
        ByteString encoded;
        const void* bytes;
        DWORD size;
        if (const BinaryBlock* binary = args[1].binary()) {
            bytes = binary->bytes();
            size = DWORD(binary->size());
        } else {
            const WString& text = args[1].text();
            encoded = platform::encode_code_page(platform::kCodePageAnsi, text.c_str(), text.length());
            bytes = encoded.c_str();
            size = DWORD(encoded.length());
        }
        DWORD written = 0;
        // A failed write closes the input, so the next write to this set reports error 1 if other
        // streams keep the set alive.
        if (!WriteFile(set->input.get(), bytes, size, &written, nullptr)) set->input.reset();
        result.set_int32(int32_t(written));
    }
    // Repeated because the input may just have been closed; if it was the last stream, the
    // identifier becomes 0 and prune removes the set in this same call.
    set->status();
    state.prune();
    return kBuiltinDone;
}

int32_t process_close_streams(ScriptRunner& runner, std::span<Variant> args, Variant&) {
    runner.slot<ProcessState>().remove(process_id_argument(args[0]));
    return kBuiltinDone;
}

}  // namespace

const BuiltinBinding kStreamBindings[kStreamBindingCount] = {
    {BuiltinRole::process_read_output, read_stream<false>},
    {BuiltinRole::process_read_error, read_stream<true>},
    {BuiltinRole::process_write_input, process_write_input},
    {BuiltinRole::process_close_streams, process_close_streams},
};

}  // namespace wisp
