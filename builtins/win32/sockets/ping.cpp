// The echo-request built-in over the system's ICMP functions, looked up when it runs.
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <icmpapi.h>

#include <cstring>

#include "builtins/win32/sockets/socket_handlers.h"
#include "platform/platform.h"
#include "platform/win32/win32_raii.h"

namespace wisp {

namespace {

using IcmpCreate = HANDLE(WINAPI*)();
using IcmpClose = BOOL(WINAPI*)(HANDLE);
using IcmpSend = DWORD(WINAPI*)(HANDLE, IPAddr, LPVOID, WORD, PIP_OPTION_INFORMATION, LPVOID, DWORD, DWORD);

// A limit of zero or less from the script becomes this wait, in milliseconds.
constexpr int32_t kPingDefaultMs = 4000;
constexpr WORD kEchoDataSize = 36;
constexpr int32_t kPingFailed = 4;

// Gives null both when the library did not load and when it lacks the export, so the caller can
// test the function pointers alone.
template <class F>
F find(const win32::Library& library, const char* name) {
    return library ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library.get(), name))) : nullptr;
}

// Pairs one WSAStartup with one WSACleanup. Winsock counts these calls, so a ping neither needs
// the script to have started the library nor ends a start the script made.
class SocketLibrary {
public:
    SocketLibrary() { WSADATA data; ok_ = WSAStartup(MAKEWORD(1, 1), &data) == 0; }
    SocketLibrary(const SocketLibrary&) = delete;
    SocketLibrary& operator=(const SocketLibrary&) = delete;
    ~SocketLibrary() { if (ok_) WSACleanup(); }
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

// The error value for an echo status other than success.
int32_t status_error(DWORD status) {
    // The destination-unreachable statuses (net, host, protocol, port) are consecutive numbers, so
    // a range test covers them.
    if (status >= IP_DEST_NET_UNREACHABLE && status <= IP_DEST_PORT_UNREACHABLE) return 2;
    if (status == IP_REQ_TIMED_OUT) return 1;
    if (status == IP_BAD_DESTINATION) return 3;
    return kPingFailed;
}

// The reply time in ms (at least 1), or 0 with the error value set.
int32_t ping(ScriptRunner& runner, const WString& hostText, DWORD limit) {
    win32::Library library(LoadLibraryW(L"iphlpapi.dll"));
    auto create = find<IcmpCreate>(library, "IcmpCreateFile");
    auto close = find<IcmpClose>(library, "IcmpCloseHandle");
    auto sendEcho = find<IcmpSend>(library, "IcmpSendEcho");
    SocketLibrary sockets;
    ByteString host = platform::encode_code_page(platform::kCodePageAnsi, hostText.c_str(), hostText.length());
    // The name is resolved only when the three functions were found and Winsock started; any
    // failure leaves null and ends in the same error value.
    hostent* resolved = create && close && sendEcho && sockets.ok() ? gethostbyname(host.c_str()) : nullptr;
    if (!resolved || resolved->h_addrtype != AF_INET || !resolved->h_addr_list[0]) {
        set_call_error(runner, kPingFailed);
        return 0;
    }
    // A dotted address is used as written; for a host name inet_addr gives INADDR_NONE and the
    // first resolved address is taken.
    IPAddr address = inet_addr(host.c_str());
    if (address == INADDR_NONE) std::memcpy(&address, resolved->h_addr_list[0], sizeof address);
    HANDLE icmp = create();
    if (icmp == INVALID_HANDLE_VALUE) {
        set_call_error(runner, kPingFailed);
        return 0;
    }
    char request[kEchoDataSize];
    std::memset(request, 0xAA, sizeof request);
    // Room for one reply, its echoed data and an ICMP error message.
    alignas(ICMP_ECHO_REPLY) char reply[sizeof(ICMP_ECHO_REPLY) + kEchoDataSize + 8] = {};
    DWORD replies = sendEcho(icmp, address, request, kEchoDataSize, nullptr, reply, sizeof reply, limit);
    // With no reply the reason is in GetLastError, which must be read before close(), as that call
    // may change it.
    DWORD status = replies ? reinterpret_cast<ICMP_ECHO_REPLY*>(reply)->Status : GetLastError();
    DWORD time = reinterpret_cast<ICMP_ECHO_REPLY*>(reply)->RoundTripTime;
    close(icmp);
    // Zero means failure to the caller, so a reply faster than 1 ms is reported as 1.
    if (replies && status == IP_SUCCESS) return time ? int32_t(time) : 1;
    set_call_error(runner, status_error(status));
    return 0;
}

}  // namespace

int32_t network_ping(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    int32_t limit = args.size() > 1 ? args[1].to_int32() : 0;
    // A missing limit counts as 0: 0 and -5 both wait 4000 ms, 250 waits 250 ms.
    result.set_int32(ping(runner, args[0].text(), DWORD(limit > 0 ? limit : kPingDefaultMs)));
    return kBuiltinDone;
}

}  // namespace wisp
