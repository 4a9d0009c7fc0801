// The version record on POSIX: the host build reports itself as the Windows 7 that Wine shows.
#include "platform/os_version.h"

namespace wisp {

const OsVersionInfo& os_version() {
    static const OsVersionInfo info = [] {
        OsVersionInfo v;
        v.major = 6;
        v.minor = 1;
        v.build = 7601;
        v.servicePack = WString(u"Service Pack 1");
        derive_os_flags(v, true, 0);
        v.processorArchitecture = 0;
        return v;
    }();
    return info;
}

}  // namespace wisp
