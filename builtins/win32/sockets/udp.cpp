// The UDP built-ins: a UDP socket is an array [tag, socket, address, port].
#include <winsock2.h>

#include "builtins/strings/string_builtins.h"
#include "builtins/win32/sockets/socket_handlers.h"
#include "builtins/win32/sockets/socket_support.h"
#include "values/array_block.h"

namespace wisp {

namespace {

// Carries datagrams for scripts, with the socket's state held in the script's own array rather
// than in a native object. Opening and binding both end in udp_result, which records the socket in
// the runner's table and builds the array. Sending, receiving and closing first pass that array
// through udp_socket, which checks the tag before the stored handle is used. The tag is what tells
// such an array from any other array a script might pass, and a failed open carries -1 there, so
// later calls refuse it.
constexpr int32_t kUdpTag = 45454545;
// Receiving waits at most this long, independent of the TCP time-out, so a script can poll in a
// loop.
constexpr int32_t kUdpWaitMs = 100;

// INVALID_SOCKET is stored as -1. The address and port are kept as the script gave them, not in
// parsed form.
void udp_array(Variant& result, int32_t tag, SOCKET s, const Variant& address, const Variant& port) {
    ArrayBlock& list = make_list(result, 4);
    list.element(0).set_int32(tag);
    list.element(1).set_int32(socket_value(s));
    list.element(2) = address;
    list.element(3) = port;
}

// The socket array of a new socket, or of a failed one (tag -1, error value set).
int32_t udp_result(ScriptRunner& runner, SocketHolder& s, bool ok, std::span<Variant> args, Variant& result) {
    if (!ok) {
        // Read while the holder still owns the socket; its closing could change the last error.
        set_call_error(runner, WSAGetLastError());
        udp_array(result, -1, INVALID_SOCKET, args[0], args[1]);
        return kBuiltinDone;
    }
    // Must precede release(), since the holder no longer knows the socket afterwards.
    remember_socket(runner, s.get());
    udp_array(result, kUdpTag, s.release(), args[0], args[1]);
    return kBuiltinDone;
}

// The UDP socket array in args[0]; null (error value -1 or -2 set, result 0) when it is none.
ArrayBlock* udp_socket(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    ArrayBlock* block = args[0].array();
    if (!block) {
        set_call_error(runner, -1);
    } else if (block->total() < 4 || block->element(0).to_int32() != kUdpTag) {
        set_call_error(runner, -2);
        block = nullptr;
    }
    // The result is set here too, so callers simply return when they get null.
    if (!block) result.set_int32(0);
    return block;
}

}  // namespace

// Sends nothing and does not check the address; udp_send parses it from the array.
int32_t udp_open(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    SocketHolder s(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    bool ok = s.get() != INVALID_SOCKET;
    // Bit 1 of the flags asks for broadcasting, which Winsock refuses on a socket without this
    // option.
    if (ok && args.size() > 2 && (args[2].to_int32() & 1)) {
        BOOL on = TRUE;
        ok = setsockopt(s.get(), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on) == 0;
    }
    return udp_result(runner, s, ok, args, result);
}

int32_t udp_bind(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    sockaddr_in address;
    if (int32_t bad = prepare_address(args[0], args[1], address)) {
        set_call_error(runner, bad);
        // A bad address gives a plain -1, whereas a failing socket or bind call gives an array
        // with tag -1.
        result.set_int32(-1);
        return kBuiltinDone;
    }
    SocketHolder s(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    bool ok = s.get() != INVALID_SOCKET && bind(s.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    return udp_result(runner, s, ok, args, result);
}

int32_t udp_send(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    ArrayBlock* udp = udp_socket(runner, args, result);
    if (!udp) return kBuiltinDone;
    sockaddr_in address;
    // Parsed anew for each datagram, so a change the script makes to elements 2 and 3 applies to
    // the next send.
    if (int32_t bad = prepare_address(udp->element(2), udp->element(3), address)) {
        set_call_error(runner, bad);
        result.set_int32(-1);
        return kBuiltinDone;
    }
    SendBytes bytes(args[1]);
    int sent = sendto(SOCKET(udp->element(1).to_int32()), bytes.data(), bytes.size(), 0,
                      reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (sent == SOCKET_ERROR) {
        set_call_error(runner, WSAGetLastError());
        sent = 0;
    }
    result.set_int32(sent);
    return kBuiltinDone;
}

int32_t udp_receive(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    ArrayBlock* udp = udp_socket(runner, args, result);
    if (!udp) return kBuiltinDone;
    result.set_text(WString());
    int32_t value = udp->element(1).to_int32();
    if (value == -1) {
        set_call_error(runner, -1);
        return kBuiltinDone;
    }
    SOCKET s = SOCKET(value);
    int ready = wait_readable(s, kUdpWaitMs);
    if (ready == SOCKET_ERROR) set_call_error(runner, WSAGetLastError());
    if (ready != 1) return kBuiltinDone;
    int32_t limit = args[1].to_int32();
    // A negative limit counts as 0. The extra byte requested below keeps the buffer pointer
    // non-null even then.
    if (limit < 0) limit = 0;
    if (limit > kMaxReceive) limit = kMaxReceive;
    char* buffer = receive_buffer(size_t(limit) + 1);
    sockaddr_in sender{};
    int senderSize = sizeof sender;
    // A datagram longer than the limit makes recvfrom fail with WSAEMSGSIZE, and the part that did
    // not fit is lost.
    int n = recvfrom(s, buffer, limit, 0, reinterpret_cast<sockaddr*>(&sender), &senderSize);
    if (n == SOCKET_ERROR) {
        set_call_error(runner, WSAGetLastError());
        return kBuiltinDone;
    }
    int32_t flags = args.size() > 2 ? args[2].to_int32() : 0;
    Variant data;
    received_value(data, buffer, n, flags & 1);
    // Bit 1 asks for bytes and bit 2 for the sender as well, so flags 3 gives a list of byte
    // block, address and port.
    if (!(flags & 2)) {
        result = std::move(data);
        return kBuiltinDone;
    }
    ArrayBlock& list = make_list(result, 3);
    list.element(0) = std::move(data);
    list.element(1).set_text(from_ascii(inet_ntoa(sender.sin_addr)));
    list.element(2).set_int32(ntohs(sender.sin_port));
    return kBuiltinDone;
}

int32_t udp_close(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    ArrayBlock* udp = udp_socket(runner, args, result);
    if (!udp) return kBuiltinDone;
    SOCKET s = SOCKET(udp->element(1).to_int32());
    // On failure the socket stays in the table, and teardown tries it again.
    if (closesocket(s) != 0) {
        set_call_error(runner, WSAGetLastError());
        result.set_int32(0);
        return kBuiltinDone;
    }
    forget_socket(runner, s);
    result.set_int32(1);
    return kBuiltinDone;
}

}  // namespace wisp
