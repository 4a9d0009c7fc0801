// OsVersionInfo: the operating-system version record built once before the script starts.
#pragma once

#include <cstdint>

#include "base/wstring.h"

namespace wisp {

struct OsVersionInfo {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;
    WString servicePack;  // leading blanks and trailing dots, commas and blanks removed
    bool is2000 = false, is2000OrLater = false;
    bool isXP = false, isXPOrLater = false;
    bool is2003 = false, is52OrLater = false;
    bool isVista = false, is60OrLater = false;
    bool is2008 = false, is2008OrLater = false;
    bool is7 = false, is61OrLater = false;
    bool is2008R2 = false, is2008R2OrLater = false;
    bool is64BitOs = false;
    uint16_t processorArchitecture = 0;  // PROCESSOR_ARCHITECTURE_*
    bool embedded = false;               // suite mask bit 6, major version 5 only
};

// The record, built on first use from the system's version query.
const OsVersionInfo& os_version();

// Fills the flags from version and product type (workstation or not).
void derive_os_flags(OsVersionInfo& info, bool workstation, uint32_t suiteMask);

}  // namespace wisp
