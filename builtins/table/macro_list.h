// The macros: one row each, in MacroId order, with spelling and the reader that computes the value.
//
// X(id, role, spelling, reader)
//   id        the MacroId, 0 to 95; the list stays in this order (checked at compile time)
//   role      the macro's identifier
//   spelling  what scripts write after the '@' marker, as documented; names are matched
//             upper-cased, so the lookup table holds the upper-case form, sorted
//   reader    void(ScriptRunner&, Variant&): the runner and frame readers live in
//             engine/macros.cpp, the system queries in engine/macro_values.h
//
// Changing a spelling: edit its row, then run tools/gen-names to refresh docs/names.tsv.
#pragma once

#include <cstdint>

// Lists the macros as rows that a caller-supplied X turns into whatever it needs, such as an enum,
// a name table or a reader table. Readers are plain tokens here, so they and constants such as kCr
// need to be visible only where an expansion uses them. Several rows may share a reader:
// SW_MAXIMIZE and SW_SHOWMAXIMIZED both use constant<3>. A template reader can take just one
// argument in this form, because the preprocessor would split constant<1,2> at its comma. Each row
// except the last needs its trailing backslash, and a line comment between rows would swallow
// those after it.
#define WISP_MACROS(X) \
    X( 0, MACRO_ERROR,                 "Error",              error_value) \
    X( 1, MACRO_EXTENDED,              "Extended",           extended_value) \
    X( 2, MACRO_MSEC,                  "Millisecond",        macro_millisecond) \
    X( 3, MACRO_TIME_FIELD_A,          "Minute",             macro_minute) \
    X( 4, MACRO_TIME_FIELD_B,          "Hour",               macro_hour) \
    X( 5, MACRO_TIME_FIELD_C,          "Second",             macro_second) \
    X( 6, MACRO_DAY_OF_MONTH,          "Day",                macro_day) \
    X( 7, MACRO_TIME_FIELD_D,          "Month",              macro_month) \
    X( 8, MACRO_TIME_FIELD_E,          "Year",               macro_year) \
    X( 9, MACRO_DAY_OF_WEEK,           "Weekday",            macro_weekday) \
    X(10, MACRO_TIME_FIELD_F,          "YearDay",            macro_year_day) \
    X(11, MACRO_DIR_PROGRAM_FILES,     "ProgramFilesFolder",    macro_special_folder<0x26>) \
    X(12, MACRO_DIR_COMMON_FILES,      "CommonFilesFolder",     macro_special_folder<0x2B>) \
    X(13, MACRO_DIR_DOCUMENTS,         "DocumentsFolder",       macro_special_folder<0x05>) \
    X(14, MACRO_DIR_COMMON_APPDATA,    "CommonAppDataFolder",   macro_special_folder<0x23>) \
    X(15, MACRO_DIR_COMMON_DESKTOP,    "CommonDesktopFolder",   macro_special_folder<0x19>) \
    X(16, MACRO_DIR_COMMON_DOCUMENTS,  "CommonDocumentsFolder", macro_special_folder<0x2E>) \
    X(17, MACRO_DIR_COMMON_FAVORITES,  "CommonFavoritesFolder", macro_special_folder<0x1F>) \
    X(18, MACRO_DIR_COMMON_PROGRAMS,   "CommonProgramsFolder",  macro_special_folder<0x17>) \
    X(19, MACRO_DIR_COMMON_START_MENU, "CommonStartMenuFolder", macro_special_folder<0x16>) \
    X(20, MACRO_DIR_COMMON_STARTUP,    "CommonStartupFolder",   macro_special_folder<0x18>) \
    X(21, MACRO_DIR_APPDATA,           "AppDataFolder",         macro_special_folder<0x1A>) \
    X(22, MACRO_DIR_DESKTOP,           "DesktopFolder",         macro_special_folder<0x10>) \
    X(23, MACRO_DIR_FAVORITES,         "FavoritesFolder",       macro_special_folder<0x06>) \
    X(24, MACRO_DIR_PROGRAMS,          "ProgramsFolder",        macro_special_folder<0x02>) \
    X(25, MACRO_DIR_START_MENU,        "StartMenuFolder",       macro_special_folder<0x0B>) \
    X(26, MACRO_DIR_STARTUP,           "StartupFolder",         macro_special_folder<0x07>) \
    X(27, MACRO_COMPUTER_NAME,         "MachineName",       macro_computer_name) \
    X(28, MACRO_DIR_SYSTEM_A,          "WindowsFolder",         macro_windows_dir) \
    X(29, MACRO_DIR_SYSTEM_B,          "SystemFolder",          macro_system_dir) \
    X(30, MACRO_SW_HIDE,               "SW_HIDE",            constant<0>) \
    X(31, MACRO_SW_MINIMIZE,           "SW_MINIMIZE",        constant<6>) \
    X(32, MACRO_SW_MAXIMIZE,           "SW_MAXIMIZE",        constant<3>) \
    X(33, MACRO_SW_RESTORE,            "SW_RESTORE",         constant<9>) \
    X(34, MACRO_SW_SHOW,               "SW_SHOW",            constant<5>) \
    X(35, MACRO_SW_SHOWDEFAULT,        "SW_SHOWDEFAULT",     constant<10>) \
    X(36, MACRO_STATE_ENABLE,          "SW_ENABLE",          constant<64>) \
    X(37, MACRO_STATE_DISABLE,         "SW_DISABLE",         constant<65>) \
    X(38, MACRO_SW_SHOWMAXIMIZED,      "SW_SHOWMAXIMIZED",   constant<3>) \
    X(39, MACRO_SW_SHOWMINIMIZED,      "SW_SHOWMINIMIZED",   constant<2>) \
    X(40, MACRO_SW_SHOWMINNOACTIVE,    "SW_SHOWMINNOACTIVE", constant<7>) \
    X(41, MACRO_SW_SHOWNA,             "SW_SHOWNA",          constant<8>) \
    X(42, MACRO_SW_SHOWNOACTIVATE,     "SW_SHOWNOACTIVATE",  constant<4>) \
    X(43, MACRO_SW_SHOWNORMAL,         "SW_SHOWNORMAL",      constant<1>) \
    X(44, MACRO_STATE_LOCK,            "SW_LOCK",            constant<66>) \
    X(45, MACRO_STATE_UNLOCK,          "SW_UNLOCK",          constant<67>) \
    X(46, MACRO_TRAY_ICON_SHOWN,       "TrayShown",    macro_tray_icon_visible) \
    X(47, MACRO_TRAY_ICON_FLASHING,    "TrayFlashing",   macro_tray_icon_flashing) \
    X(48, MACRO_SCRIPT_FULL_PATH,      "ScriptPath",         script_full_path) \
    X(49, MACRO_SCRIPT_NAME,           "ScriptFile",         script_name) \
    X(50, MACRO_SCRIPT_DIR,            "ScriptFolder",          script_folder) \
    X(51, MACRO_SCRIPT_LINE,           "Line",               script_line) \
    X(52, MACRO_WORKING_DIR,           "WorkingFolder",         macro_working_dir) \
    X(53, MACRO_OS_FIXED_TEXT,         "OSType",             macro_os_type) \
    X(54, MACRO_OS_RELEASE,            "OSRelease",          macro_os_version) \
    X(55, MACRO_OS_BUILD,              "OSBuild",            macro_os_build) \
    X(56, MACRO_OS_SERVICE_PACK,       "OSServicePack",      macro_os_service_pack) \
    X(57, MACRO_MACHINE_SETTING,       "OSLanguage",         macro_os_language) \
    X(58, MACRO_NATIVE_ARCH_A,         "OSArch",             macro_native_arch) \
    X(59, MACRO_NATIVE_ARCH_B,         "ProcessorArch",      macro_native_arch) \
    X(60, MACRO_CPU_64BIT_TEXT,        "MachineArch",            macro_cpu_arch) \
    X(61, MACRO_KEYBOARD_LAYOUT,       "KeyboardLayout",     macro_keyboard_layout) \
    X(62, MACRO_INTERPRETER_VERSION,   "Version",            macro_version) \
    X(63, MACRO_INTERPRETER_PATH,      "InterpreterPath",            interpreter_path) \
    X(64, MACRO_IP_ADDRESS_1,          "HostAddress1",         macro_ip_address<1>) \
    X(65, MACRO_IP_ADDRESS_2,          "HostAddress2",         macro_ip_address<2>) \
    X(66, MACRO_IP_ADDRESS_3,          "HostAddress3",         macro_ip_address<3>) \
    X(67, MACRO_IP_ADDRESS_4,          "HostAddress4",         macro_ip_address<4>) \
    X(68, MACRO_CHAR_TEXT_A,           "CR",                 fixed_text<kCr>) \
    X(69, MACRO_LINE_BREAK_TEXT,       "CRLF",               fixed_text<kCrLf>) \
    X(70, MACRO_LINE_END_TEXT,         "LF",                 fixed_text<kLf>) \
    X(71, MACRO_DESKTOP_WIDTH,         "ScreenWidth",       macro_desktop_width) \
    X(72, MACRO_DESKTOP_HEIGHT,        "ScreenHeight",      macro_desktop_height) \
    X(73, MACRO_DESKTOP_DEPTH,         "ScreenDepth",       macro_desktop_depth) \
    X(74, MACRO_DESKTOP_REFRESH,       "ScreenRefresh",     macro_desktop_refresh) \
    X(75, MACRO_SCRIPT_COMPILED,       "IsCompiled",           script_compiled) \
    X(76, MACRO_ENV_TEXT_A,            "HomeDrive",          macro_home_drive) \
    X(77, MACRO_CHAR_TEXT_B,           "TAB",                fixed_text<kTab>) \
    X(78, MACRO_USER_NAME,             "UserName",           macro_user_name) \
    X(79, MACRO_DIR_TEMP,              "TempFolder",            macro_temp_dir) \
    X(80, MACRO_ENV_TEXT_B,            "HomePath",           macro_home_path) \
    X(81, MACRO_ENV_TEXT_C,            "HomeShare",          macro_home_share) \
    X(82, MACRO_ENV_TEXT_D,            "LogonServer",        macro_logon_server) \
    X(83, MACRO_ENV_TEXT_E,            "LogonDomain",        macro_logon_domain) \
    X(84, MACRO_ENV_TEXT_F,            "LogonDnsDomain",     macro_logon_dns_domain) \
    X(85, MACRO_ENV_TEXT_G,            "ShellPath",            macro_command_interpreter) \
    X(86, MACRO_ENV_TEXT_H,            "ProfileFolder",     macro_user_profile_dir) \
    X(87, MACRO_RESERVED_A,            "Reserved1",          macro_unchanged) \
    X(88, MACRO_RESERVED_B,            "Reserved2",          macro_unchanged) \
    X(89, MACRO_ARG_COUNT,             "ArgCount",           argument_count) \
    X(90, MACRO_HOTKEY_TEXT,           "Hotkey",             hotkey_text) \
    X(91, MACRO_PROCESS_ID,            "ProcessId",          macro_process_id) \
    X(92, MACRO_FIXED_ONE_A,           "One",                constant<1>) \
    X(93, MACRO_FIXED_ZERO,            "Zero",               constant<0>) \
    X(94, MACRO_FIXED_ONE_B,           "Yes",                constant<1>) \
    X(95, MACRO_USER_SETTING_HEX,      "UILanguage",         macro_ui_language)

namespace wisp {
// Written by hand rather than counted from the rows, so it has to change together with the list.
// Ids start at 0, which makes it one more than the last id: 95 + 1 = 96. A new row appended at the
// end would take id 96 and raise this to 97, while a row inserted earlier would also shift the id
// of each row after it.
constexpr int32_t kMacroCount = 96;
}  // namespace wisp
