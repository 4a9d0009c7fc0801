// System facts in wisp-host: the nearest POSIX facts (hostname, getpwuid, getaddrinfo); the
// Windows-only ones (shell folders, registry, desktop, windows) are empty or 0.
#include <arpa/inet.h>
#include <netdb.h>
#include <pwd.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/system_info.h"

namespace wisp::platform {

namespace {

// A text that fits the system buffer, else empty.
WString fitted(const std::string& native) {
    WString text = from_utf8(native);
    // The length must stay below 260, so 259 units is the longest text that passes; a longer one
    // becomes empty instead of being cut.
    return text.length() < kSystemTextUnits ? text : WString();
}

std::string environment(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

}  // namespace

WString special_folder(int32_t) { return WString(); }
WString windows_folder() { return WString(); }
WString system_folder(bool) { return WString(); }

WString computer_name() {
    char name[256] = {};
    // The call is told one byte less than the array holds, so the zeroed last byte still ends a
    // name that was cut without a terminator.
    return gethostname(name, sizeof name - 1) == 0 ? fitted(name) : WString();
}

WString user_name() {
    // The entry belongs to the C library and may be overwritten by a later lookup, so the name is
    // converted at once. It is null for a user id without an account entry.
    const passwd* entry = getpwuid(geteuid());
    return entry ? fitted(entry->pw_name) : WString();
}

WString temp_folder() {
    std::string folder = environment("TMPDIR");
    // An unset and an empty TMPDIR both arrive here as empty. The default must come first, because
    // back() needs a non-empty string.
    if (folder.empty()) folder = "/tmp";
    if (folder.back() != '/') folder += '/';
    return fitted(folder);
}

WString keyboard_layout_name() { return WString(); }

uint32_t process_id() { return uint32_t(getpid()); }

int32_t local_milliseconds() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // Gives 0 to 999: 123456789 ns becomes 123.
    return int32_t(now.tv_nsec / 1000000);
}

int32_t desktop_fact(DesktopFact) { return 0; }

bool host_addresses(std::vector<WString>& addresses) {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return false;
    addrinfo hints{};
    // The cast to sockaddr_in below relies on this IPv4 limit.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0) return false;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr, text, sizeof text);
        addresses.push_back(from_ascii(text));
    }
    freeaddrinfo(found);
    return true;
}


bool is_window(uint32_t) { return false; }



}  // namespace wisp::platform
