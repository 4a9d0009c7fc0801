// The macros that read the system: each reader asks the platform again on every evaluation.
#include "engine/macro_values.h"

#include <cstdio>
#include <ctime>
#include <string_view>
#include <vector>
#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

#include "engine/script_runner.h"
#include "platform/platform.h"

namespace wisp {

namespace {

// ---- clock ----

constexpr char kIntegerFormat[] = "%d";  // as a time format: the day of the month, two digits

// The current local time formatted with a C-library time format; empty when formatting fails.
WString clock_text(const char* format) {
    // std::localtime returns a pointer to storage shared by the whole process, so the result is
    // formatted at once and not kept.
    std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    char buffer[128];
    // std::strftime returns 0 when the text does not fit and leaves the buffer's contents
    // unspecified, so the text is built from the returned length and not from a terminator. A null
    // local time takes the same path to an empty text.
    size_t n = local ? std::strftime(buffer, sizeof buffer, format, local) : 0;
    return from_ascii(std::string_view(buffer, n));
}

// The format must take exactly one int and yield at most 15 characters: snprintf returns the
// length it wanted to write, and that length is not clamped to the buffer. Both formats used here
// fit, since the longest int32_t, -2147483648, has 11 characters.
WString integer_text(const char* format, int32_t value) {
    char buffer[16];
    int n = std::snprintf(buffer, sizeof buffer, format, value);
    return from_ascii(std::string_view(buffer, n > 0 ? size_t(n) : 0));
}

// ---- system texts ----

// An environment variable's value; empty when missing or too long for the system buffer.
void environment_text(const char16_t* name, Variant& out) {
    WString value;
    // A value of exactly kSystemTextUnits units is dropped too, since a buffer of that size would
    // have no room for its terminator. The value is replaced whole, never cut short.
    if (!platform::get_environment(WString(name), value) || value.length() >= platform::kSystemTextUnits)
        value = WString();
    out.set_text(std::move(value));
}

// A registry value's raw data: its text, or its first 16-bit unit as four hexadecimal digits.
struct RegistrySetting {
    platform::RegistryRoot root;
    const char16_t* subkey;
    const char16_t* valueName;
};
constexpr RegistrySetting kOsLanguage = {platform::RegistryRoot::LocalMachine,
                                         u"SYSTEM\\CurrentControlSet\\Control\\Nls\\Language", u"InstallLanguage"};
constexpr RegistrySetting kUiLanguage = {platform::RegistryRoot::CurrentUser, u"Control Panel\\Desktop",
                                         u"MultiUILanguageId"};

// The buffer must hold kSystemTextUnits units. No result is passed back, so callers fill the
// buffer with zeros first and take what is there afterwards.
void read_setting(const RegistrySetting& setting, char16_t* buffer) {
    platform::read_registry_raw(setting.root, setting.subkey, setting.valueName, buffer, platform::kSystemTextUnits);
}

void set_desktop_fact(platform::DesktopFact fact, Variant& out) { out.set_int32(platform::desktop_fact(fact)); }

}  // namespace

// ---- clock ----

void macro_millisecond(ScriptRunner&, Variant& out) { out.set_text(integer_text("%03d", platform::local_milliseconds())); }
// Each clock macro reads the time for itself, so two of them in one expression can fall on either
// side of a minute or hour change.
void macro_minute(ScriptRunner&, Variant& out) { out.set_text(clock_text("%M")); }
void macro_hour(ScriptRunner&, Variant& out) { out.set_text(clock_text("%H")); }
void macro_second(ScriptRunner&, Variant& out) { out.set_text(clock_text("%S")); }
// Here kIntegerFormat goes to strftime, which pads: the fifth of the month gives "05". Through
// integer_text the same format would give "5".
void macro_day(ScriptRunner&, Variant& out) { out.set_text(clock_text(kIntegerFormat)); }
void macro_month(ScriptRunner&, Variant& out) { out.set_text(clock_text("%m")); }
void macro_year(ScriptRunner&, Variant& out) { out.set_text(clock_text("%Y")); }
// Counts from 001 for the first of January, always three digits.
void macro_year_day(ScriptRunner&, Variant& out) { out.set_text(clock_text("%j")); }

// 1 = Sunday to 7 = Saturday.
void macro_weekday(ScriptRunner&, Variant& out) {
    std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    // tm_wday counts from 0 for Sunday, so a Wednesday (3) gives "4". A result of "0" is no
    // weekday: it means the local time could not be read.
    out.set_text(integer_text(kIntegerFormat, local ? local->tm_wday + 1 : 0));
}

// ---- folders and names ----

void macro_computer_name(ScriptRunner&, Variant& out) { out.set_text(platform::computer_name()); }
void macro_windows_dir(ScriptRunner&, Variant& out) { out.set_text(platform::windows_folder()); }
void macro_system_dir(ScriptRunner&, Variant& out) {
    out.set_text(platform::system_folder(os_version().is64BitOs));
}
void macro_working_dir(ScriptRunner&, Variant& out) { out.set_text(platform::current_directory()); }
void macro_user_name(ScriptRunner&, Variant& out) { out.set_text(platform::user_name()); }

// One trailing separator removed.
void macro_temp_dir(ScriptRunner&, Variant& out) {
    WString folder = platform::temp_folder();
    if (!folder.empty() && platform::is_path_separator(folder[folder.length() - 1]))
        folder = folder.substr(0, folder.length() - 1);
    out.set_text(std::move(folder));
}

// ---- tray (the flags the tray family publishes on the host) ----

void macro_tray_icon_visible(ScriptRunner& runner, Variant& out) { out.set_int32(runner.host->trayIconShown ? 1 : 0); }
void macro_tray_icon_flashing(ScriptRunner& runner, Variant& out) { out.set_int32(runner.host->trayIconFlashing ? 1 : 0); }

// ---- operating system ----

const char16_t* os_release_text(const OsVersionInfo& v) {
    // The first flag that is set decides, so the order matters if more than one is set. Only the
    // XP case looks at the embedded flag as well, and with no flag set the unknown text is
    // returned.
    if (v.is2008R2) return u"WIN_2008R2";
    if (v.is7) return u"WIN_7";
    if (v.is2008) return u"WIN_2008";
    if (v.isVista) return u"WIN_VISTA";
    if (v.is2003) return u"WIN_2003";
    if (v.isXP) return v.embedded ? u"WIN_XPe" : u"WIN_XP";
    if (v.is2000) return u"WIN_2000";
    return kUnknownStatusText;
}

// macro_cpu_arch passes 9 and 0 as literals, so those two cases serve it as well as the code
// reported by the system.
const char16_t* architecture_text(uint16_t architecture) {
    switch (architecture) {
        case 0: return u"X86";
        case 6: return u"IA64";
        case 9: return u"X64";
        default: return kUnknownStatusText;
    }
}

// Asks the processor itself, not the system: bit 29 of EDX in this extended leaf is the long mode
// flag. A 64-bit processor running a 32-bit system therefore still counts.
bool processor_supports_long_mode() {
#if defined(__i386__) || defined(__x86_64__)
    unsigned a, b, c, d;
    // __get_cpuid checks that CPUID exists and that the extended leaf is there.
    return __get_cpuid(0x80000001u, &a, &b, &c, &d) && (d & (1u << 29));
#else
    return false;
#endif
}

WString four_hex_digits(uint16_t unit) {
    constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    char16_t text[4];
    // Takes the highest four bits first, with shifts of 12, 8, 4 and 0: 0x0409 gives 0, 4, 0, 9,
    // hence "0409". The text has no terminator, so its length is passed below.
    for (int i = 0; i < 4; ++i) text[i] = kDigits[(unit >> (12 - 4 * i)) & 0xF];
    return WString(text, 4);
}

void macro_os_type(ScriptRunner&, Variant& out) { out.set_text(u"WIN32_NT"); }
void macro_os_version(ScriptRunner&, Variant& out) { out.set_text(os_release_text(os_version())); }
void macro_os_build(ScriptRunner&, Variant& out) { out.set_int32(int32_t(os_version().build)); }
void macro_os_service_pack(ScriptRunner&, Variant& out) { out.set_text(os_version().servicePack); }
void macro_native_arch(ScriptRunner&, Variant& out) {
    out.set_text(architecture_text(os_version().processorArchitecture));
}
void macro_cpu_arch(ScriptRunner&, Variant& out) {
    out.set_text(architecture_text(processor_supports_long_mode() ? 9 : 0));
}
void macro_keyboard_layout(ScriptRunner&, Variant& out) { out.set_text(platform::keyboard_layout_name()); }

void macro_os_language(ScriptRunner&, Variant& out) {
    char16_t buffer[platform::kSystemTextUnits] = {};
    read_setting(kOsLanguage, buffer);
    // Raw registry text need not end in a zero unit, so the scan for its length also stops at the
    // buffer's size.
    int32_t n = 0;
    while (n < platform::kSystemTextUnits && buffer[n]) ++n;
    out.set_text(buffer, n);
}

void macro_ui_language(ScriptRunner&, Variant& out) {
    char16_t buffer[platform::kSystemTextUnits] = {};
    read_setting(kUiLanguage, buffer);
    // Only the first unit counts, whatever follows it. A buffer still filled with zeros gives
    // "0000", not an empty text.
    out.set_text(four_hex_digits(buffer[0]));
}

// Blanks dropped, commas turned into periods.
void macro_version(ScriptRunner&, Variant& out) {
    WString text;
    for (const char16_t* c = kInterpreterVersionText; *c; ++c) {
        if (*c != u' ') text.push_back(*c == u',' ? u'.' : *c);
    }
    out.set_text(std::move(text));
}

// ---- network ----

void host_address_text(int32_t k, Variant& out) {
    // k counts from 1 and must not be lower, since k - 1 is the index. A failed query gives an
    // empty text, while a query with too few addresses gives kZeroVersionText: with two addresses,
    // k = 3 does so.
    std::vector<WString> addresses;
    if (!platform::host_addresses(addresses)) out.set_text(WString());
    else if (int32_t(addresses.size()) < k) out.set_text(kZeroVersionText);
    else out.set_text(addresses[size_t(k - 1)]);
}

// ---- desktop ----

void macro_desktop_width(ScriptRunner&, Variant& out) { set_desktop_fact(platform::DesktopFact::Width, out); }
void macro_desktop_height(ScriptRunner&, Variant& out) { set_desktop_fact(platform::DesktopFact::Height, out); }
void macro_desktop_depth(ScriptRunner&, Variant& out) { set_desktop_fact(platform::DesktopFact::BitsPerPixel, out); }
void macro_desktop_refresh(ScriptRunner&, Variant& out) { set_desktop_fact(platform::DesktopFact::RefreshRate, out); }

// ---- environment ----

void macro_home_drive(ScriptRunner&, Variant& out) { environment_text(u"HOMEDRIVE", out); }
// As with the other environment macros, an unset variable gives an empty text and raises no error.
void macro_home_path(ScriptRunner&, Variant& out) { environment_text(u"HOMEPATH", out); }
void macro_home_share(ScriptRunner&, Variant& out) { environment_text(u"HOMESHARE", out); }
void macro_logon_server(ScriptRunner&, Variant& out) { environment_text(u"LOGONSERVER", out); }
void macro_logon_domain(ScriptRunner&, Variant& out) { environment_text(u"USERDOMAIN", out); }
void macro_logon_dns_domain(ScriptRunner&, Variant& out) { environment_text(u"USERDNSDOMAIN", out); }
void macro_command_interpreter(ScriptRunner&, Variant& out) { environment_text(u"COMSPEC", out); }
void macro_user_profile_dir(ScriptRunner&, Variant& out) { environment_text(u"USERPROFILE", out); }

// ---- process ----

void macro_process_id(ScriptRunner&, Variant& out) { out.set_double(double(platform::process_id())); }

// Writes nothing, so the evaluation's result is whatever the caller had already put in the
// Variant.
void macro_unchanged(ScriptRunner&, Variant&) {}

}  // namespace wisp
