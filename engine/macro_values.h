// The macros that read the system: clock, folders, names, OS record, desktop, network,
// registry and environment. Each reader computes its value afresh (see macro_list.h).
#pragma once

#include <cstdint>

#include "platform/os_version.h"
#include "platform/registry.h"
#include "platform/system_info.h"
#include "values/variant.h"

namespace wisp {

class ScriptRunner;

// Texts other parts share: the status word for an unrecognised status and the zero
// version (and zero address) text.
inline constexpr char16_t kUnknownStatusText[] = u"UNKNOWN";
inline constexpr char16_t kZeroVersionText[] = u"0.0.0.0";
// The interpreter's version, as numbers separated by commas and blanks.
inline constexpr char16_t kInterpreterVersionText[] = u"0, 1, 0, 0";

using MacroReader = void (*)(ScriptRunner& runner, Variant& out);

void macro_millisecond(ScriptRunner&, Variant& out);
void macro_minute(ScriptRunner&, Variant& out);
void macro_hour(ScriptRunner&, Variant& out);
void macro_second(ScriptRunner&, Variant& out);
void macro_day(ScriptRunner&, Variant& out);
void macro_month(ScriptRunner&, Variant& out);
void macro_year(ScriptRunner&, Variant& out);
void macro_weekday(ScriptRunner&, Variant& out);
void macro_year_day(ScriptRunner&, Variant& out);

template <int32_t Csidl>
void macro_special_folder(ScriptRunner&, Variant& out) { out.set_text(platform::special_folder(Csidl)); }
void macro_computer_name(ScriptRunner&, Variant& out);
void macro_windows_dir(ScriptRunner&, Variant& out);
void macro_system_dir(ScriptRunner&, Variant& out);
void macro_working_dir(ScriptRunner&, Variant& out);
void macro_temp_dir(ScriptRunner&, Variant& out);
void macro_user_name(ScriptRunner&, Variant& out);

void macro_tray_icon_visible(ScriptRunner&, Variant& out);
void macro_tray_icon_flashing(ScriptRunner&, Variant& out);

void macro_os_type(ScriptRunner&, Variant& out);
void macro_os_version(ScriptRunner&, Variant& out);
void macro_os_build(ScriptRunner&, Variant& out);
void macro_os_service_pack(ScriptRunner&, Variant& out);
void macro_os_language(ScriptRunner&, Variant& out);
void macro_native_arch(ScriptRunner&, Variant& out);
void macro_cpu_arch(ScriptRunner&, Variant& out);
void macro_keyboard_layout(ScriptRunner&, Variant& out);
void macro_version(ScriptRunner&, Variant& out);
void macro_ui_language(ScriptRunner&, Variant& out);

// The k-th (1 to 4) IPv4 address of this host.
void host_address_text(int32_t k, Variant& out);
template <int32_t K>
void macro_ip_address(ScriptRunner&, Variant& out) { host_address_text(K, out); }

void macro_desktop_width(ScriptRunner&, Variant& out);
void macro_desktop_height(ScriptRunner&, Variant& out);
void macro_desktop_depth(ScriptRunner&, Variant& out);
void macro_desktop_refresh(ScriptRunner&, Variant& out);

void macro_home_drive(ScriptRunner&, Variant& out);
void macro_home_path(ScriptRunner&, Variant& out);
void macro_home_share(ScriptRunner&, Variant& out);
void macro_logon_server(ScriptRunner&, Variant& out);
void macro_logon_domain(ScriptRunner&, Variant& out);
void macro_logon_dns_domain(ScriptRunner&, Variant& out);
void macro_command_interpreter(ScriptRunner&, Variant& out);
void macro_user_profile_dir(ScriptRunner&, Variant& out);

void macro_process_id(ScriptRunner&, Variant& out);
// The reserved macros: nothing is computed, `out` keeps the caller's value.
void macro_unchanged(ScriptRunner&, Variant& out);

// The processor's long-mode support (CPUID), whatever Windows runs on it.
bool processor_supports_long_mode();
// The release text of id 54 for a version record.
const char16_t* os_release_text(const OsVersionInfo& v);
// The architecture text for a PROCESSOR_ARCHITECTURE_* word.
const char16_t* architecture_text(uint16_t architecture);
// Four upper-case hexadecimal digits of a 16-bit unit.
WString four_hex_digits(uint16_t unit);

}  // namespace wisp
