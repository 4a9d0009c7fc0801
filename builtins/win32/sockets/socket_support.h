// What the socket built-ins share: the runner's socket table, address preparation, waits, data forms.
#pragma once

#include <winsock2.h>

#include <cstdint>
#include <span>

#include "builtins/api.h"

namespace wisp {

// Sockets the script holds, closed at teardown when the script did not close them.
void remember_socket(ScriptRunner& runner, SOCKET s);
void forget_socket(ScriptRunner& runner, SOCKET s);

// Closes a socket on scope exit unless released.
class SocketHolder {
public:
    explicit SocketHolder(SOCKET s) : s_(s) {}
    SocketHolder(const SocketHolder&) = delete;
    SocketHolder& operator=(const SocketHolder&) = delete;
    ~SocketHolder() { if (s_ != INVALID_SOCKET) closesocket(s_); }
    SOCKET get() const { return s_; }
    SOCKET release() { SOCKET s = s_; s_ = INVALID_SOCKET; return s; }

private:
    SOCKET s_;
};

// An IPv4 address and port from script values; 0 when valid, else 1 (address) or 2 (port).
int32_t prepare_address(const Variant& address, const Variant& port, sockaddr_in& out);

// Waits for readability: 1 readable, 0 time-out, SOCKET_ERROR on failure.
int wait_readable(SOCKET s, int32_t milliseconds);

// The bytes a script value sends: a byte block as it is, anything else as its ANSI text.
class SendBytes {
public:
    explicit SendBytes(const Variant& data);
    const char* data() const { return data_; }
    int size() const { return size_; }

private:
    ByteString text_;
    const char* data_ = nullptr;
    int size_ = 0;
};

// Received bytes as the script sees them: a byte block when asked or when they hold a zero
// byte, else ANSI text.
void received_value(Variant& result, const char* bytes, int n, bool asBytes);

// A receive buffer of at least n bytes (reused between calls).
char* receive_buffer(size_t n);
// The most bytes one receive asks for.
constexpr int32_t kMaxReceive = 1 << 20;

inline int32_t socket_value(SOCKET s) { return s == INVALID_SOCKET ? -1 : int32_t(s); }

}  // namespace wisp
