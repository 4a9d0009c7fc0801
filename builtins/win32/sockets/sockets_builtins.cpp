// The TCP built-ins (library start and stop, name resolution, listen, connect, accept, send,
// receive, close) and the installer of the sockets group.
#include <winsock2.h>

#include "builtins/win32/sockets/socket_support.h"
#include "builtins/win32/sockets/socket_handlers.h"
#include "engine/script_runner.h"
#include "platform/platform.h"

namespace wisp {

namespace {

// Gives scripts blocking-style TCP over Winsock, with sockets passed around as plain integers and
// -1 standing for none. A socket from tcp_open or tcp_accept is put in the runner's socket table,
// and tcp_close takes it out, so teardown closes whatever remains. Accepting and receiving first
// wait for readability, up to the runner's TCP time-out, which keeps a silent peer from blocking
// the script for good. Failures go to the error value, usually as the Winsock code. The installer
// at the end binds these handlers together with the UDP and echo-request ones.
int32_t last_socket_error() { return WSAGetLastError(); }

int32_t tcp_startup(ScriptRunner& runner, std::span<Variant>, Variant& result) {
    WSADATA data;
    // WSAStartup returns its error code directly; WSAGetLastError cannot be relied on when the
    // library failed to start.
    int code = WSAStartup(MAKEWORD(2, 2), &data);
    set_call_error(runner, code);
    result.set_bool(code == 0);
    return kBuiltinDone;
}

int32_t tcp_shutdown(ScriptRunner& runner, std::span<Variant>, Variant& result) {
    int code = WSACleanup();
    set_call_error(runner, code == 0 ? 0 : last_socket_error());
    result.set_bool(code == 0);
    return kBuiltinDone;
}

int32_t net_name_to_address(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    const WString& name = args[0].text();
    ByteString ansi = platform::encode_code_page(platform::kCodePageAnsi, name.c_str(), name.length());
    hostent* host = gethostbyname(ansi.c_str());
    if (!host || host->h_addrtype != AF_INET || !host->h_addr_list[0]) {
        set_call_error(runner, last_socket_error());
        result.set_text(WString());
        return kBuiltinDone;
    }
    in_addr first;
    // The host entry belongs to Winsock and is overwritten by later lookups, so the first address
    // is copied out.
    std::memcpy(&first, host->h_addr_list[0], sizeof first);
    result.set_text(from_ascii(inet_ntoa(first)));
    return kBuiltinDone;
}

// socket() for TCP, bind or connect, and for listening sockets listen(); the socket or -1.
template <bool Listen>
int32_t tcp_open(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    // Set first, so each early return below already reports failure.
    result.set_int32(-1);
    sockaddr_in address;
    if (int32_t bad = prepare_address(args[0], args[1], address)) {
        set_call_error(runner, bad);
        return kBuiltinDone;
    }
    SocketHolder s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (s.get() == INVALID_SOCKET) {
        set_call_error(runner, last_socket_error());
        return kBuiltinDone;
    }
    auto* raw = reinterpret_cast<const sockaddr*>(&address);
    // A listener without a third argument gets a backlog of 5. Either chain stops at the first
    // failing call, so the error read below is that call's.
    bool ok = Listen ? bind(s.get(), raw, sizeof address) == 0 &&
                           listen(s.get(), args.size() > 2 ? args[2].to_int32() : 5) == 0
                     : connect(s.get(), raw, sizeof address) == 0;
    if (!ok) {
        // Read before the holder's destructor closes the socket, which could replace the last
        // error.
        set_call_error(runner, last_socket_error());
        return kBuiltinDone;
    }
    // The table entry must come before release(), after which the holder gives INVALID_SOCKET.
    // Releasing then hands the open socket to the script.
    remember_socket(runner, s.get());
    result.set_int32(socket_value(s.release()));
    return kBuiltinDone;
}

int32_t tcp_accept(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    result.set_int32(-1);
    SOCKET listener = SOCKET(args[0].to_int32());
    int ready = wait_readable(listener, runner.options.tcpTimeout);
    if (ready != 1) {
        // A time-out is not an error: the result is -1 with error value 0, so a script can poll
        // for connections.
        set_call_error(runner, ready == 0 ? 0 : last_socket_error());
        return kBuiltinDone;
    }
    SOCKET s = accept(listener, nullptr, nullptr);
    if (s == INVALID_SOCKET) {
        set_call_error(runner, last_socket_error());
        return kBuiltinDone;
    }
    remember_socket(runner, s);
    result.set_int32(socket_value(s));
    return kBuiltinDone;
}

int32_t tcp_send(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    SendBytes bytes(args[1]);
    // send may take fewer bytes than offered. The result is the count taken, and sending the rest
    // is up to the script.
    int sent = send(SOCKET(args[0].to_int32()), bytes.data(), bytes.size(), 0);
    if (sent == SOCKET_ERROR) {
        set_call_error(runner, last_socket_error());
        sent = 0;
    }
    result.set_int32(sent);
    return kBuiltinDone;
}

int32_t tcp_receive(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    result.set_text(WString());
    int32_t value = args[0].to_int32();
    // -1 is what a failed connect or accept returned, so it is reported without touching Winsock.
    if (value == -1) {
        set_call_error(runner, -1);
        return kBuiltinDone;
    }
    int32_t limit = args[1].to_int32();
    if (limit < 1) return kBuiltinDone;
    // Caps the buffer a script can ask for: 2000000 becomes 1048576.
    if (limit > kMaxReceive) limit = kMaxReceive;
    SOCKET s = SOCKET(value);
    int ready = wait_readable(s, runner.options.tcpTimeout);
    if (ready == SOCKET_ERROR) set_call_error(runner, last_socket_error());
    // On a time-out the result stays empty text and no error is set, which sets it apart from a
    // closed connection.
    if (ready != 1) return kBuiltinDone;
    char* buffer = receive_buffer(size_t(limit) + 1);
    int n = recv(s, buffer, limit, 0);
    if (n == SOCKET_ERROR) {
        set_call_error(runner, last_socket_error());
    } else if (n == 0) {
        // Zero bytes after readability means the peer closed its side in an orderly way.
        set_call_error(runner, -1);
    } else {
        received_value(result, buffer, n, args.size() > 2 && args[2].to_int32() != 0);
    }
    return kBuiltinDone;
}

int32_t tcp_close(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    SOCKET s = SOCKET(args[0].to_int32());
    bool ok = closesocket(s) == 0;
    // Forgotten only when the close succeeded, so a failed one changes nothing in the table.
    if (ok) forget_socket(runner, s);
    else set_call_error(runner, last_socket_error());
    result.set_bool(ok);
    return kBuiltinDone;
}

}  // namespace

void install_sockets_builtins() {
    static constexpr BuiltinBinding kBindings[] = {
        {BuiltinRole::tcp_startup, tcp_startup},
        {BuiltinRole::udp_startup, tcp_startup},
        {BuiltinRole::tcp_shutdown, tcp_shutdown},
        {BuiltinRole::udp_shutdown, tcp_shutdown},
        {BuiltinRole::net_name_to_address, net_name_to_address},
        {BuiltinRole::tcp_listen, tcp_open<true>},
        {BuiltinRole::tcp_connect, tcp_open<false>},
        {BuiltinRole::tcp_accept, tcp_accept},
        {BuiltinRole::tcp_send, tcp_send},
        {BuiltinRole::tcp_receive, tcp_receive},
        {BuiltinRole::tcp_close, tcp_close},
        {BuiltinRole::udp_open, udp_open},
        {BuiltinRole::udp_bind, udp_bind},
        {BuiltinRole::udp_send, udp_send},
        {BuiltinRole::udp_receive, udp_receive},
        {BuiltinRole::udp_close, udp_close},
        {BuiltinRole::network_ping, network_ping},
    };
    install_builtins(BuiltinGroup::sockets, kBindings);
}

}  // namespace wisp
