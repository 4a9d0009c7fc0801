// The socket built-ins' shared pieces: socket table, address preparation, waits, data forms.
#include "builtins/win32/sockets/socket_support.h"

#include <cstring>
#include <unordered_set>
#include <vector>

#include "engine/script_runner.h"
#include "platform/platform.h"

namespace wisp {

namespace {

// The sockets the script holds.
struct SocketTable : RunnerSlot {
    std::unordered_set<SOCKET> open;
    // Closes what the script left open; clearing the set keeps a second teardown from closing the
    // same handle numbers again.
    void teardown(ScriptRunner&) override {
        for (SOCKET s : open) closesocket(s);
        open.clear();
    }
};

}  // namespace

void remember_socket(ScriptRunner& runner, SOCKET s) { runner.slot<SocketTable>().open.insert(s); }

// Call this once the socket is closed. Windows may reuse the number, and teardown would then close
// a socket that belongs to something else.
void forget_socket(ScriptRunner& runner, SOCKET s) { runner.slot<SocketTable>().open.erase(s); }

int32_t prepare_address(const Variant& address, const Variant& port, sockaddr_in& out) {
    std::memset(&out, 0, sizeof out);
    out.sin_family = AF_INET;
    const WString& text = address.text();
    ByteString ansi = platform::encode_code_page(platform::kCodePageAnsi, text.c_str(), text.length());
    out.sin_addr.s_addr = inet_addr(ansi.c_str());
    // INADDR_NONE is also the value of the broadcast address, so only the text tells that valid
    // address from a malformed one.
    if (out.sin_addr.s_addr == INADDR_NONE && std::strcmp(ansi.c_str(), "255.255.255.255") != 0) return 1;
    int32_t number = port.to_int32();
    if (number < 1 || number > 65535) return 2;
    out.sin_port = htons(u_short(number));
    return 0;
}

int wait_readable(SOCKET s, int32_t milliseconds) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    // A negative wait becomes a poll that returns at once.
    if (milliseconds < 0) milliseconds = 0;
    // 1500 ms becomes 1 s and 500000 µs.
    timeval limit{milliseconds / 1000, (milliseconds % 1000) * 1000};
    return select(0, &readable, nullptr, nullptr, &limit);
}

SendBytes::SendBytes(const Variant& data) {
    if (const BinaryBlock* block = data.binary()) {
        // Points into the block without copying, so the value must outlive this object.
        data_ = reinterpret_cast<const char*>(block->bytes());
        size_ = int(block->size());
        return;
    }
    const WString& text = data.text();
    text_ = platform::encode_code_page(platform::kCodePageAnsi, text.c_str(), text.length());
    data_ = text_.c_str();
    size_ = int(text_.length());
}

void received_value(Variant& result, const char* bytes, int n, bool asBytes) {
    if (n <= 0) {
        result.set_text(WString());
    } else if (asBytes || std::memchr(bytes, 0, size_t(n))) {
        result.set_binary(bytes, uint32_t(n));
    } else {
        result.set_text(platform::decode_code_page(platform::kCodePageAnsi, bytes, n));
    }
}

char* receive_buffer(size_t n) {
    // Grows but does not shrink. The next call hands out the same memory, so the bytes must be
    // used before then.
    static std::vector<char> buffer;
    if (buffer.size() < n) buffer.resize(n);
    return buffer.data();
}

}  // namespace wisp
