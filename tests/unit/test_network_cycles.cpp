// Socket, echo-request and download cycles leave the process's handles and memory flat.
//
// Wine reports no handle count, so the scripts watch socket values: they are handle values,
// and free handle values are reused, so after balanced cycles a new socket gets a value near
// the first one, while any leaked handle pushes it up. Memory is the committed private bytes
// (the page-file use; Wine's private-bytes figure reads 0), read at the end of the run before
// the runner's teardown closes what the script left open.
#ifdef _WIN32
#include <winsock2.h>
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "script_run.h"

using namespace wisp;

namespace {

SIZE_T g_committedAtEnd = 0;

// Reads the memory when the outermost run ends, before the teardown.
struct MemoryProbe : RunnerSlot {
    void stop_background_work(ScriptRunner&) override;
};

SIZE_T committed_now() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PagefileUsage;
}

// Runs `body` $n times between two probe sockets; prints the growth of the socket value.
SIZE_T cycles(const std::string& setup, const std::string& body, int count, std::string& output) {
    std::string script = "TcpInit()\n" + setup +
                         "$probe = UdpOpen(\"127.0.0.1\", 9)\n$first = $probe[1]\nUdpClose($probe)\n"
                         "For $i = 1 To " + std::to_string(count) + "\n" + body + "Next\n"
                         "$probe = UdpOpen(\"127.0.0.1\", 9)\nPrint($probe[1] - $first < 256)\nUdpClose($probe)\n";
    ScriptRunner runner;
    runner.slot<MemoryProbe>();
    output = testing_support::run_on(runner, script).output;
    return g_committedAtEnd;
}

void MemoryProbe::stop_background_work(ScriptRunner&) { g_committedAtEnd = committed_now(); }

void expect_flat(const std::string& setup, const std::string& body, int count) {
    std::string output;
    SIZE_T before = cycles(setup, body, 100, output);
    SIZE_T after = cycles(setup, body, count, output);
    EXPECT_EQ(output, "True") << body;
    EXPECT_NE(before, 0u);
    EXPECT_LE(after, before + 4 * 1024 * 1024) << body;
}

constexpr char kListen[] =
    "For $try = 1 To 50\n"
    "    $port = Int(Random(20000, 60000))\n"
    "    $l = TcpListen(\"127.0.0.1\", $port)\n"
    "    If $l <> -1 Then Break\n"
    "Next\n";

}  // namespace

TEST(NetworkCycles, TcpConnectAcceptClose) {
    expect_flat(kListen,
                "    $c = TcpConnect(\"127.0.0.1\", $port)\n"
                "    $s = TcpAccept($l)\n"
                "    If $c = -1 Or $s = -1 Then Print(\"failed at \" & $i & \" e\" & @ERROR)\n"
                "    TcpClose($c)\n"
                "    TcpClose($s)\n",
                10000);
}

TEST(NetworkCycles, UdpOpenBindClose) {
    expect_flat("",
                "    $u = UdpOpen(\"127.0.0.1\", 9, 1)\n"
                "    $b = UdpBind(\"127.0.0.1\", Int(Random(20000, 60000)))\n"
                "    UdpClose($u)\n"
                "    UdpClose($b)\n",
                10000);
}

// An echo request costs about 5 ms under Wine, so fewer rounds.
TEST(NetworkCycles, EchoRequests) {
    expect_flat("", "    If Ping(\"127.0.0.1\", 1000) = 0 Then Print(\"ping failed e\" & @ERROR)\n", 1000);
}

#endif

#ifdef _WIN32
namespace {

// A one-thread HTTP server on a free loopback port answering every request with "hello".
class TinyHttpServer {
public:
    TinyHttpServer() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = inet_addr("127.0.0.1");
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        int size = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        listen(listener_, 64);
        thread_ = CreateThread(nullptr, 0, &TinyHttpServer::serve, this, 0, nullptr);
    }
    ~TinyHttpServer() {
        closesocket(listener_);  // ends accept, and the thread
        WaitForSingleObject(thread_, 5000);
        CloseHandle(thread_);
        WSACleanup();
    }
    int port() const { return port_; }

private:
    static DWORD WINAPI serve(void* self) {
        SOCKET listener = static_cast<TinyHttpServer*>(self)->listener_;
        static const char kReply[] = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello";
        for (;;) {
            SOCKET c = accept(listener, nullptr, nullptr);
            if (c == INVALID_SOCKET) return 0;
            char request[2048];
            int got = 0, n;
            while (got < int(sizeof request) - 1 && (n = recv(c, request + got, int(sizeof request) - 1 - got, 0)) > 0) {
                got += n;
                request[got] = 0;
                if (std::strstr(request, "\r\n\r\n")) break;
            }
            send(c, kReply, int(sizeof kReply) - 1, 0);
            shutdown(c, SD_SEND);
            closesocket(c);
        }
    }
    SOCKET listener_ = INVALID_SOCKET;
    HANDLE thread_ = nullptr;
    int port_ = 0;
};

}  // namespace

// A download costs about 20 ms under Wine, so fewer rounds.
TEST(NetworkCycles, DownloadsForegroundAndBackground) {
    TinyHttpServer server;
    std::string url = "\"http://127.0.0.1:" + std::to_string(server.port()) + "/x\"";
    expect_flat("",
                "    If BinaryToText(InetRead(" + url + ", 1)) <> \"hello\" Then Print(\"read failed e\" & @ERROR)\n"
                "    $job = InetDownload(" + url + ", @TempFolder & \"\\wisp-cycle.txt\", 1, 1)\n"
                "    InetClose($job)\n",
                1000);
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    DeleteFileW((std::wstring(folder) + L"wisp-cycle.txt").c_str());
}
#endif
