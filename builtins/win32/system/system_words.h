// The words of the drive and CD-tray built-ins. Kept free of Win32 headers so tools outside
// wisp.exe (names.tsv) can list them.
#pragma once

// X(role, spelling, drive type): the kinds of the drive list; -1 lists every drive with a root.
#define WISP_DRIVE_KINDS(X)                  \
    X(drive_kind_all, "ALL", -1)             \
    X(drive_kind_cd, "CDROM", 5)             \
    X(drive_kind_removable, "REMOVABLE", 2)  \
    X(drive_kind_fixed, "FIXED", 3)          \
    X(drive_kind_network, "NETWORK", 4)      \
    X(drive_kind_ramdisk, "RAMDISK", 6)      \
    X(drive_kind_unknown, "UNKNOWN", 0)

// X(role, spelling, drive type): what the drive-type built-in gives; the last row is for any
// other type.
#define WISP_DRIVE_TYPES(X)                   \
    X(drive_type_removable, "Removable", 2)   \
    X(drive_type_fixed, "Fixed", 3)           \
    X(drive_type_network, "Network", 4)       \
    X(drive_type_cd, "CDROM", 5)              \
    X(drive_type_ramdisk, "RAMDisk", 6)       \
    X(drive_type_other, "Unknown", -1)

// X(role, spelling, system error code): the drive status words; ready is the free-space query
// succeeding, the last row any other code.
#define WISP_DRIVE_STATUSES(X)                  \
    X(drive_status_ready, "READY", 0)           \
    X(drive_status_invalid, "INVALID", 3)       \
    X(drive_status_read_only, "READONLY", 19)   \
    X(drive_status_not_ready, "NOTREADY", 21)   \
    X(drive_status_other, "UNKNOWN", -1)

// The device prefix of printer ports, and the CD-tray actions (the other closed word means
// the same as the closed word).
#define WISP_PRINTER_PORT_PREFIX "LPT"
#define WISP_CD_TRAY_OPEN "open"
#define WISP_CD_TRAY_CLOSED "closed"
#define WISP_CD_TRAY_CLOSED_OTHER "close"
