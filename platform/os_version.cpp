// The exact-release and or-later flags of OsVersionInfo, derived from version and product type.
#include "platform/os_version.h"

namespace wisp {

// Turns a version number and product type into flags, where client and server releases sharing a
// number are told apart by workstation.
void derive_os_flags(OsVersionInfo& v, bool workstation, uint32_t suiteMask) {
    // 6.1 becomes 601 and 10.0 becomes 1000, so plain comparison orders releases.
    uint32_t version = v.major * 100 + v.minor;
    v.is2000 = version == 500;
    v.is2000OrLater = version >= 500;
    v.isXP = version == 501 || (version == 502 && workstation);
    v.isXPOrLater = version >= 501;
    v.is2003 = version == 502 && !workstation;
    v.is52OrLater = version >= 502;
    v.isVista = version == 600 && workstation;
    v.is60OrLater = version >= 600;
    v.is2008 = version == 600 && !workstation;
    v.is2008OrLater = (version == 600 && !workstation) || version >= 601;
    v.is7 = version == 601 && workstation;
    v.is61OrLater = version >= 601;
    v.is2008R2 = version == 601 && !workstation;
    // A 6.1 workstation fails this test, but from 6.2 on both product types pass.
    v.is2008R2OrLater = (version == 601 && !workstation) || version > 601;
    v.embedded = v.major == 5 && (suiteMask & 0x40) != 0;
}

}  // namespace wisp
