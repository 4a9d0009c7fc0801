// Windows-only file services: short and long names, version resources, shell links, junctions
// and the recycle bin.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <winioctl.h>
#include <shobjidl.h>

#include <cstring>
#include <vector>

#include "platform/shell_files.h"
#include "platform/win32/win32_raii.h"

namespace wisp::platform {

namespace {
using win32::ComPtr;
using win32::wide;
WString text(const wchar_t* s) { return win32::from_wide(s); }

// COM for the span of one call.
struct ComScope {
    // S_FALSE (COM was already up on this thread) counts as success and needs its own
    // CoUninitialize, while a failure such as RPC_E_CHANGED_MODE must not be balanced. Declare the
    // scope before any ComPtr, so that the pointers are released while COM is still initialized.
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ~ComScope() { if (SUCCEEDED(hr)) CoUninitialize(); }
};

// Owns a shell item list.
struct ItemList {
    // Filled by ParseDisplayName, which allocates with the COM task allocator; that is why
    // CoTaskMemFree releases it.
    LPITEMIDLIST p = nullptr;
    ~ItemList() { if (p) CoTaskMemFree(p); }
};

// The version resource of a file, or empty.
std::vector<BYTE> version_block(const WString& path) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(wide(path), &ignored);
    std::vector<BYTE> block(size);
    // A size of 0 means the file has no version resource or can't be read. Callers test only for
    // an empty block, so a failed read must clear the zeroed bytes.
    if (!size || !GetFileVersionInfoW(wide(path), 0, size, block.data())) block.clear();
    return block;
}

constexpr int32_t kVersionTextUnits = 512;
}  // namespace

bool short_path_name(const WString& path, WString& out) {
    wchar_t buf[MAX_PATH];
    DWORD n = GetShortPathNameW(wide(path), buf, MAX_PATH);
    // On success n excludes the terminator; when the buffer is too small, n is the size needed,
    // terminator included. Both failures leave out untouched.
    if (n == 0 || n >= MAX_PATH) return false;
    out = WString(reinterpret_cast<const char16_t*>(buf), int32_t(n));
    return true;
}

// Has the desktop folder parse the path into an item list and turns that list back into a path,
// which yields the long names. The path must exist for the parse to succeed.
bool shell_long_path_name(const WString& path, WString& out) {
    ComScope com;
    ComPtr<IShellFolder> desktop;
    if (FAILED(SHGetDesktopFolder(desktop.out()))) return false;
    ItemList items;
    WString copy = path;  // ParseDisplayName takes a writable text
    if (FAILED(desktop->ParseDisplayName(nullptr, nullptr, reinterpret_cast<wchar_t*>(copy.mutable_data()), nullptr,
                                         &items.p, nullptr)))
        return false;
    wchar_t buf[MAX_PATH];
    if (!SHGetPathFromIDListW(items.p, buf)) return false;
    out = text(buf);
    return true;
}

bool file_version_fixed(const WString& path, uint16_t parts[4]) {
    std::vector<BYTE> block = version_block(path);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT size = 0;
    // The query for the root block yields a pointer into block, not a copy, so block has to stay
    // alive while info is read.
    if (block.empty() || !VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &size) || !info) return false;
    // Each DWORD packs two parts, the higher one first: dwFileVersionMS of 0x000A0002 gives 10 and
    // 2.
    parts[0] = HIWORD(info->dwFileVersionMS);
    parts[1] = LOWORD(info->dwFileVersionMS);
    parts[2] = HIWORD(info->dwFileVersionLS);
    parts[3] = LOWORD(info->dwFileVersionLS);
    return true;
}

bool file_version_text(const WString& path, const WString& field, WString& out) {
    std::vector<BYTE> block = version_block(path);
    if (block.empty()) return false;
    WORD* translation = nullptr;
    UINT size = 0;
    wchar_t language[16] = L"040904B0";  // U.S. English, Unicode: when the file names none
    // Only the first language and code page pair is used. The words 0x0409 and 0x04B0 become
    // "040904B0", the form in which string tables are named; 4 bytes are the least that hold one
    // pair.
    if (VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &size) &&
        size >= 4)
        wsprintfW(language, L"%04X%04X", translation[0], translation[1]);
    if (field == WString(kVersionLanguageField)) {
        out = text(language);
        return true;
    }
    bool isPath = false;
    for (char16_t c : field) isPath = isPath || c == u'\\';
    // A field with a backslash is taken as a complete query path. A plain name such as
    // "FileVersion" is looked up in the chosen language, as \StringFileInfo\040904B0\FileVersion.
    WString query = isPath ? field : WString(u"\\StringFileInfo\\") + text(language) + u"\\" + field;
    wchar_t* value = nullptr;
    if (!VerQueryValueW(block.data(), wide(query), reinterpret_cast<void**>(&value), &size) || !value) return false;
    out = text(value);
    if (out.length() > kVersionTextUnits) out.resize(kVersionTextUnits);
    return true;
}

// Each bit of given says that the matching field was supplied; the others keep the defaults of a
// new link. The target is set regardless. Only creating the object and saving it decide the
// result, since the setters' results are ignored.
bool shortcut_create(const WString& link, const ShortcutData& d, uint32_t given) {
    ComScope com;
    ComPtr<IShellLinkW> shell;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, shell.out_void())))
        return false;
    shell->SetPath(wide(d.target));
    if (given & 1) shell->SetWorkingDirectory(wide(d.folder));
    if (given & 2) shell->SetArguments(wide(d.arguments));
    if (given & 4) shell->SetDescription(wide(d.description));
    if (given & 8) shell->SetIconLocation(wide(d.iconFile), 0);
    if (given & 16) shell->SetHotkey(d.hotkey);
    // Comes after bit 8 on purpose: with both bits set, this call replaces the index 0 set there
    // by the real one.
    if (given & 32) shell->SetIconLocation(wide(d.iconFile), d.iconIndex);
    if (given & 64) shell->SetShowCmd(d.showState);
    ComPtr<IPersistFile> file;
    return SUCCEEDED(shell->QueryInterface(IID_IPersistFile, file.out_void())) && SUCCEEDED(file->Save(wide(link), TRUE));
}

bool shortcut_read(const WString& link, ShortcutData& d) {
    ComScope com;
    ComPtr<IShellLinkW> shell;
    ComPtr<IPersistFile> file;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, shell.out_void())) ||
        FAILED(shell->QueryInterface(IID_IPersistFile, file.out_void())) || FAILED(file->Load(wide(link), STGM_READ)))
        return false;
    wchar_t buf[MAX_PATH * 2];
    // The getter runs as the argument, so buf is already filled when the body reads it. A failed
    // getter gives an empty text, and clearing buf afterwards keeps one field's text from showing
    // up in the next.
    auto take = [&](HRESULT hr, WString& out) { out = SUCCEEDED(hr) ? text(buf) : WString(); buf[0] = 0; };
    buf[0] = 0;
    take(shell->GetPath(buf, MAX_PATH * 2, nullptr, 0), d.target);
    take(shell->GetWorkingDirectory(buf, MAX_PATH * 2), d.folder);
    take(shell->GetArguments(buf, MAX_PATH * 2), d.arguments);
    take(shell->GetDescription(buf, MAX_PATH * 2), d.description);
    int icon = 0;
    take(shell->GetIconLocation(buf, MAX_PATH * 2, &icon), d.iconFile);
    d.iconIndex = icon;
    // Starts at 0, as hotkey does below, so a failed getter reports 0.
    int show = 0;
    shell->GetShowCmd(&show);
    d.showState = show;
    WORD hotkey = 0;
    shell->GetHotkey(&hotkey);
    d.hotkey = hotkey;
    return true;
}

// The low byte is the virtual key and the high byte the shift state: "A" on a U.S. layout gives
// 0x0141, or 321. The cast through uint16_t turns the -1 for a character without a key into 65535.
int32_t key_for_character(char16_t c) { return int32_t(uint16_t(VkKeyScanW(wchar_t(c)))); }

bool create_junction(const WString& link, const WString& target) {
    // The substitute name: \??\ and the full path, without a trailing backslash unless after a colon.
    WString name = WString(u"\\??\\") + target;
    if (name.length() > 7 && name.back() == u'\\' && name[name.length() - 2] != u':') name.resize(name.length() - 1);
    const uint32_t nameBytes = uint32_t(name.length()) * 2;
    // REPARSE_DATA_BUFFER for a mount point: tag, data length, reserved, then the name offsets.
    std::vector<BYTE> data(8 + 8 + nameBytes + 2 + 2);
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&data[at], &v, 2); };
    const uint32_t tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(&data[0], &tag, 4);
    put16(4, uint16_t(data.size() - 8));
    put16(8, 0);                            // substitute name offset
    put16(10, uint16_t(nameBytes));         // substitute name length
    put16(12, uint16_t(nameBytes + 2));     // print name offset
    put16(14, 0);                           // print name length
    std::memcpy(&data[16], name.c_str(), nameBytes);
    // The link must already exist as a directory, since OPEN_EXISTING creates nothing. Opening a
    // directory takes FILE_FLAG_BACKUP_SEMANTICS, and the reparse flag opens the link itself
    // rather than what it may already point to.
    win32::ScopedFile h(CreateFileW(wide(link), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h) return false;
    DWORD returned = 0;
    return DeviceIoControl(h.get(), FSCTL_SET_REPARSE_POINT, data.data(), DWORD(data.size()), nullptr, 0, &returned,
                           nullptr) != 0;
}

bool recycle(const WString& pathOrPattern) {
    WString from = pathOrPattern;
    from.push_back(0);  // the list ends with an empty name
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = wide(from);
    // FOF_ALLOWUNDO is what sends the files to the bin; without it FO_DELETE removes them for
    // good.
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO;
    // The call can return 0 although an operation was aborted, so both are checked.
    return SHFileOperationW(&op) == 0 && !op.fAnyOperationsAborted;
}

// A null root empties the bins of all drives.
bool recycle_bin_empty(const WString* root) {
    return SUCCEEDED(SHEmptyRecycleBinW(nullptr, root ? wide(*root) : nullptr,
                                        SHERB_NOCONFIRMATION | SHERB_NOPROGRESSUI | SHERB_NOSOUND));
}

}  // namespace wisp::platform
