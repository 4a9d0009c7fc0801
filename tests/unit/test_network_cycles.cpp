// Socket and echo-request cycles leave the process's handles and memory flat.
//
// Wine reports no handle count, so the scripts watch socket values: they are handle values,
// and free handle values are reused, so after balanced cycles a new socket gets a value near
// the first one, while any leaked handle pushes it up. Memory is the committed private bytes
// (the page-file use; Wine's private-bytes figure reads 0), read at the end of the run before
// the runner's teardown closes what the script left open.
#ifdef _WIN32
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <string>

#include "script_run_fixture.h"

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
    output = testing_support::run_script_text(script, [](ScriptRunner& runner) { runner.slot<MemoryProbe>(); });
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
