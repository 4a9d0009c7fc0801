// Drives: the list by kind, file system, label, serial number, type, status, free and total
// space, setting the label, and the CD tray.
#include "builtins/win32/system/system_builtins.h"

#include <mmsystem.h>

#include "builtins/win32/system/system_words.h"
#include "platform/platform.h"
#include "values/array_block.h"

namespace wisp {

namespace {

// Empty drives give error values, not system dialogs, for the length of one call.
class QuietErrors {
public:
    // The error mode belongs to the whole process, so the earlier mode is saved and put back when
    // the scope ends.
    QuietErrors() : previous_(SetErrorMode(SEM_FAILCRITICALERRORS)) {}
    ~QuietErrors() { SetErrorMode(previous_); }

private:
    UINT previous_;
};

// A drive argument as a root: a backslash is appended when it does not end with one.
WString drive_root(const Variant& v) {
    WString root = v.text();
    // GetVolumeInformationW and SetVolumeLabelW require the trailing backslash: "C:" becomes
    // "C:\".
    if (root.back() != u'\\') root.append(u"\\", 1);
    return root;
}

WString upper_text(const Variant& v) { return platform::upper_cased(v.text()); }

struct KindRow {
    const char* word;
    // A negative type stands for every kind of drive.
    int32_t type;
};
#define WISP_KIND_ROW(role, spelling, type) {spelling, type},
constexpr KindRow kKinds[] = {WISP_DRIVE_KINDS(WISP_KIND_ROW)};
#undef WISP_KIND_ROW

int32_t drive_list(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    result.set_text(WString());
    const WString kind = upper_text(args[0]);
    // Stays null for an unknown word. The loop over letters then does not run, and the call ends
    // with error value 1, just as when no drive matches.
    const KindRow* row = nullptr;
    for (const KindRow& k : kKinds)
        if (is_word(kind, k.word)) row = &k;
    std::vector<WString> drives;
    QuietErrors quiet;
    for (wchar_t letter = L'a'; row && letter <= L'z'; ++letter) {
        const wchar_t root[] = {letter, L':', L'\\', 0};
        const UINT type = GetDriveTypeW(root);
        // A negative type takes each letter that has a root; otherwise the drive type must be
        // equal. Two characters are kept, so the entry is "c:" without the backslash.
        if (row->type < 0 ? type != DRIVE_NO_ROOT_DIR : type == UINT(row->type)) drives.push_back(win32::from_wide(root, 2));
    }
    if (drives.empty()) {
        set_call_error(runner, 1);
        return kBuiltinDone;
    }
    // Element 0 holds the count, so three drives need four elements: 3, then the drives from index
    // 1.
    const int32_t size = int32_t(drives.size()) + 1;
    result.set_array(ArrayBlock::create(std::span<const int32_t>(&size, 1)));
    result.array()->element(0).set_int32(int32_t(drives.size()));
    for (size_t i = 0; i < drives.size(); ++i) result.array()->element(int32_t(i) + 1).set_text(drives[i]);
    return kBuiltinDone;
}

// The serial number's format: unsigned decimal.
WString decimal_text(uint32_t n) {
    // The largest 32-bit value, 4294967295, has 10 digits, so the array cannot overflow.
    char16_t digits[11];
    int32_t i = 11;
    // Fills from the end: 305 writes 5, 0, 3 and leaves i at 8, giving length 3. Testing after the
    // first digit makes 0 come out as "0".
    do digits[--i] = char16_t(u'0' + n % 10);
    while (n /= 10);
    return WString(digits + i, 11 - i);
}

enum class VolumeFact { FileSystem, Label, Serial };

// One system call fetches the three facts, and the template argument picks which becomes the
// result. A drive without a readable volume gives empty text and error value 1.
template <VolumeFact Fact>
int32_t drive_volume_fact(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    result.set_text(WString());
    const WString root = drive_root(args[0]);
    wchar_t label[MAX_PATH + 1] = {}, fileSystem[MAX_PATH + 1] = {};
    DWORD serial = 0;
    QuietErrors quiet;
    if (!GetVolumeInformationW(win32::wide(root), label, MAX_PATH + 1, &serial, nullptr, nullptr, fileSystem, MAX_PATH + 1)) {
        set_call_error(runner, 1);
        return kBuiltinDone;
    }
    if (Fact == VolumeFact::FileSystem) result.set_text(win32::from_wide(fileSystem));
    else if (Fact == VolumeFact::Label) result.set_text(win32::from_wide(label));
    else result.set_text(decimal_text(serial));
    return kBuiltinDone;
}

// The words the type and status built-ins give, by value; the last row is for any other value.
struct WordRow {
    const char16_t* word;
    int32_t value;
};
// The empty u"" prefix joins with the narrow spelling and makes the whole literal UTF-16.
#define WISP_WORD_ROW(role, spelling, value) {u"" spelling, value},
constexpr WordRow kTypes[] = {WISP_DRIVE_TYPES(WISP_WORD_ROW)};
constexpr WordRow kStatuses[] = {WISP_DRIVE_STATUSES(WISP_WORD_ROW)};
#undef WISP_WORD_ROW

// The tables' order matters: a value without a row of its own gets the last row's word, so new
// rows belong before it.
template <size_t N>
const char16_t* word_for(const WordRow (&rows)[N], int32_t value) {
    for (const WordRow& row : rows)
        if (row.value == value) return row.word;
    return rows[N - 1].word;
}

int32_t drive_type(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    result.set_text(WString());
    QuietErrors quiet;
    const UINT type = GetDriveTypeW(win32::wide(drive_root(args[0])));
    // This type means the root path is invalid, for example a letter with no drive; the result
    // then stays empty.
    if (type == DRIVE_NO_ROOT_DIR) {
        set_call_error(runner, 1);
        return kBuiltinDone;
    }
    result.set_text(word_for(kTypes, int32_t(type)));
    return kBuiltinDone;
}

int32_t drive_status(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    QuietErrors quiet;
    DWORD a, b, c, d;
    // The free-space query serves only as a probe and its four counts are dropped. Success is
    // status 0, and a failure is described by the system error code.
    const int32_t code = GetDiskFreeSpaceW(win32::wide(drive_root(args[0])), &a, &b, &c, &d) ? 0 : int32_t(GetLastError());
    result.set_text(word_for(kStatuses, code));
    // The word is set on failure too, so a script gets both the description and error value 1.
    if (code != 0) set_call_error(runner, 1);
    return kBuiltinDone;
}

template <bool Total>
int32_t drive_space(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    ULARGE_INTEGER available{}, total{};
    QuietErrors quiet;
    if (!GetDiskFreeSpaceExW(win32::wide(drive_root(args[0])), &available, &total, nullptr)) {
        result.set_int32(0);
        set_call_error(runner, 1);
        return kBuiltinDone;
    }
    // The free figure is what the calling user may use, which quotas can make smaller than the
    // disk's free space. Converting to double before scaling keeps the fraction.
    result.set_double(double((Total ? total : available).QuadPart) * kSpaceScale);
    return kBuiltinDone;
}

// Reports failure only through the result 0; no error value is set.
int32_t drive_set_label(ScriptRunner&, std::span<Variant> args, Variant& result) {
    QuietErrors quiet;
    const WString label = args[1].text();
    result.set_int32(SetVolumeLabelW(win32::wide(drive_root(args[0])), win32::wide(label)) ? 1 : 0);
    return kBuiltinDone;
}

// ---- the CD tray ----

bool mci(const WString& command) { return mciSendStringW(win32::wide(command), nullptr, 0, nullptr) == 0; }

int32_t cd_tray(ScriptRunner&, std::span<Variant> args, Variant& result) {
    result.set_int32(0);
    WString action = platform::upper_cased(args[1].text());
    const bool open = is_word(action, WISP_CD_TRAY_OPEN);
    // An unknown action ends here with result 0, before any drive is touched.
    if (!open && !is_word(action, WISP_CD_TRAY_CLOSED) && !is_word(action, WISP_CD_TRAY_CLOSED_OTHER)) return kBuiltinDone;
    QuietErrors quiet;
    const WString root = drive_root(args[0]);
    // Only CD drives go on to the MCI commands.
    if (GetDriveTypeW(win32::wide(root)) != DRIVE_CDROM) return kBuiltinDone;
    WString device = root;
    // MCI is given the drive without its backslash, so "D:\" becomes "D:".
    device.resize(device.length() - 1);
    if (!mci(WString(u"open ") + device + WString(u" type cdaudio alias wisp_cd_tray"))) return kBuiltinDone;
    const bool moved = mci(WString(open ? u"set wisp_cd_tray door open" : u"set wisp_cd_tray door closed"));
    // Sent whether or not the tray moved: an alias left open would make the next open command
    // fail. The outcome was saved beforehand.
    mci(WString(u"close wisp_cd_tray"));
    result.set_int32(moved ? 1 : 0);
    return kBuiltinDone;
}

}  // namespace

const BuiltinBinding kDriveBindings[kDriveBindingCount] = {
    {BuiltinRole::drive_list, drive_list},
    {BuiltinRole::drive_file_system, drive_volume_fact<VolumeFact::FileSystem>},
    {BuiltinRole::drive_label, drive_volume_fact<VolumeFact::Label>},
    {BuiltinRole::drive_serial, drive_volume_fact<VolumeFact::Serial>},
    {BuiltinRole::drive_type, drive_type},
    {BuiltinRole::drive_status, drive_status},
    {BuiltinRole::drive_space_free, drive_space<false>},
    {BuiltinRole::drive_space_total, drive_space<true>},
    {BuiltinRole::drive_set_label, drive_set_label},
    {BuiltinRole::cd_tray, cd_tray},
};

}  // namespace wisp
