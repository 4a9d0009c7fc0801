// The system dialogs for opening and saving files and for choosing a folder.
#include <vector>

#include "builtins/win32/dialogs/dialogs.h"

#include <commdlg.h>
#include <shlobj.h>

namespace wisp::dialogs {

namespace {

// Size of the name buffer in UTF-16 units, not bytes. It has to hold a whole multiple selection.
constexpr DWORD kFileNameUnits = 0xFFFF;
// A filter piece is "description (patterns)": the patterns stand between these delimiters.
constexpr char16_t kPatternOpen = u'(';
constexpr char16_t kPatternClose = u')';

WString limited(const WString& text, int32_t units) { return text.length() > units ? text.substr(0, units) : text; }

// Gives the index of the first match at or after from, or -1.
int32_t find_unit(const WString& text, char16_t unit, int32_t from) {
    for (int32_t k = from; k < text.length(); ++k)
        if (text[k] == unit) return k;
    return -1;
}

// The system's filter: description, NUL, patterns, NUL per piece, and a final NUL; false when
// a piece lacks the delimiters in order.
bool system_filter(const WString& filter, WString& out) {
    int32_t start = 0;
    // The loop runs one step past the last unit, so the end of the text closes the last piece just
    // as a '|' would. "Text (*.txt)|All (*.*)" becomes "Text (*.txt)", "*.txt", "All (*.*)",
    // "*.*", each followed by NUL.
    for (int32_t k = 0; k <= filter.length(); ++k) {
        if (k < filter.length() && filter[k] != u'|') continue;
        WString piece = filter.substr(start, k - start);
        start = k + 1;
        // Empty pieces, as from a doubled or trailing '|', are skipped rather than refused.
        if (piece.empty()) continue;
        int32_t open = find_unit(piece, kPatternOpen, 0);
        // The closing delimiter is sought only after the opening one, so ")(" fails. On failure,
        // out may already hold earlier pieces.
        int32_t close = open < 0 ? -1 : find_unit(piece, kPatternClose, open + 1);
        if (close < 0) return false;
        out += piece;
        out.push_back(0);
        out += piece.substr(open + 1, close - open - 1);
        out.push_back(0);
    }
    out.push_back(0);
    return true;
}

int32_t file_dialog(ScriptRunner& runner, Args args, Variant& result, bool save) {
    // The result starts as empty text, so both error exits return that: error 2 for a bad filter,
    // 1 when the dialog yields no file.
    result.set_text(WString());
    WString filter;
    if (!system_filter(args[2].text(), filter)) {
        set_call_error(runner, 2);
        return kBuiltinDone;
    }
    WString title = limited(args[0].text(), 32767);
    WString folder = limited(args[1].text(), 260);
    // Zero-filled, so without a fifth argument the dialog starts with no file name.
    std::vector<wchar_t> names(kFileNameUnits, 0);
    if (args.size() > 4) {
        // One unit less than the buffer, which keeps a NUL after the longest initial name.
        WString initial = limited(args[4].text(), int32_t(kFileNameUnits) - 1);
        for (int32_t k = 0; k < initial.length(); ++k) names[size_t(k)] = wchar_t(initial[k]);
    }
    DWORD flags = OFN_EXPLORER | OFN_HIDEREADONLY;
    int32_t options = args.size() > 3 ? args[3].to_int32() : -1;
    // Values outside 0 to 31 are ignored as a whole. Otherwise bit n picks entry n of the table: 5
    // sets OFN_FILEMUSTEXIST and OFN_ALLOWMULTISELECT.
    if (options >= 0 && options <= 31) {
        static constexpr DWORD kOptionFlags[] = {OFN_FILEMUSTEXIST, OFN_PATHMUSTEXIST, OFN_ALLOWMULTISELECT,
                                                 OFN_CREATEPROMPT, OFN_OVERWRITEPROMPT};
        for (int bit = 0; bit < 5; ++bit)
            if (options & (1 << bit)) flags |= kOptionFlags[bit];
    }
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner_argument(args, 5);
    // The structure only points at this text, so filter, folder and title must live until the
    // dialog returns.
    dialog.lpstrFilter = win32::wide(filter);
    dialog.lpstrFile = names.data();
    dialog.nMaxFile = kFileNameUnits;
    dialog.lpstrInitialDir = folder.empty() ? nullptr : win32::wide(folder);
    dialog.lpstrTitle = win32::wide(title);
    dialog.Flags = flags;
    // Zero means either that the user cancelled or that the dialog failed; both become error 1.
    if (!(save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog))) {
        set_call_error(runner, 1);
        return kBuiltinDone;
    }
    WString chosen = win32::from_wide(names.data());
    // A multiple selection such as "C:\data", "a.txt", "b.txt" becomes "C:\data|a.txt|b.txt". When
    // one file is chosen, the buffer holds its full path and an empty name follows, so the loop
    // adds nothing.
    if (!save && (flags & OFN_ALLOWMULTISELECT)) {
        // The folder, then each name, NUL-ended, up to an empty one: joined by '|'.
        for (const wchar_t* name = names.data() + wcslen(names.data()) + 1; *name; name += wcslen(name) + 1)
            chosen += u"|" + win32::from_wide(name);
    }
    result.set_text(chosen);
    return kBuiltinDone;
}

// The starting folder can only be selected once the dialog exists, hence the callback. TRUE tells
// the dialog that the last parameter is a path and not an item list.
int CALLBACK browse_callback(HWND window, UINT message, LPARAM, LPARAM initial) {
    if (message == BFFM_INITIALIZED) SendMessageW(window, BFFM_SETSELECTIONW, TRUE, initial);
    return 0;
}

}  // namespace

int32_t dialog_file_open(ScriptRunner& runner, Args args, Variant& result) { return file_dialog(runner, args, result, false); }

int32_t dialog_file_save(ScriptRunner& runner, Args args, Variant& result) { return file_dialog(runner, args, result, true); }

int32_t dialog_folder_choose(ScriptRunner& runner, Args args, Variant& result) {
    result.set_text(WString());
    HRESULT com = CoInitialize(nullptr);
    win32::ComPtr<IMalloc> allocator;
    SHGetMalloc(allocator.out());
    WString prompt = limited(args[0].text(), 2047);
    WString root = limited(args[1].text(), 260);
    WString initial = args.size() > 3 ? limited(args[3].text(), 260) : WString();
    wchar_t display[MAX_PATH] = {};
    BROWSEINFOW browse = {};
    browse.hwndOwner = owner_argument(args, 4);
    browse.lpszTitle = win32::wide(prompt);
    browse.pszDisplayName = display;
    browse.ulFlags = BIF_NONEWFOLDERBUTTON;
    if (args.size() > 2) {
        int32_t options = args[2].to_int32();
        // Bit 0x1 replaces the flag that hides the New Folder button, while 0x2 adds the new style
        // and leaves that flag alone. So 1 shows the button, 2 gives the new style without it, and
        // 5 gives the new style with an edit box.
        browse.ulFlags = (options & 0x1) ? BIF_NEWDIALOGSTYLE : BIF_NONEWFOLDERBUTTON;
        if (options & 0x2) browse.ulFlags |= BIF_NEWDIALOGSTYLE;
        if (options & 0x4) browse.ulFlags |= BIF_EDITBOX;
    }
    // Stays null when no root is given or it cannot be parsed; the dialog then starts from the
    // desktop.
    PIDLIST_ABSOLUTE rootItems = nullptr;
    win32::ComPtr<IShellFolder> desktop;
    if (!root.empty() && SUCCEEDED(SHGetDesktopFolder(desktop.out()))) {
        // ParseDisplayName takes a writable buffer, so it gets a copy.
        WString input = root;
        PIDLIST_RELATIVE parsed = nullptr;
        if (SUCCEEDED(desktop->ParseDisplayName(nullptr, nullptr, win32::wide(input.mutable_data()), nullptr, &parsed,
                                                nullptr)))
            rootItems = reinterpret_cast<PIDLIST_ABSOLUTE>(parsed);
    }
    browse.pidlRoot = rootItems;
    browse.lpfn = browse_callback;
    browse.lParam = LPARAM(win32::wide(initial));
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&browse);
    if (chosen) {
        wchar_t path[MAX_PATH] = {};
        // Some shell items have no file system path; for these the display name is returned
        // instead.
        result.set_text(SHGetPathFromIDListW(chosen, path) ? win32::from_wide(path) : win32::from_wide(display));
        // The shell hands over ownership of the item list, which must be freed with its own
        // allocator.
        if (allocator) allocator->Free(chosen);
    } else {
        set_call_error(runner, 1);
    }
    if (rootItems && allocator) allocator->Free(rootItems);
    allocator.reset();
    if (com == S_OK) CoUninitialize();
    return kBuiltinDone;
}

}  // namespace wisp::dialogs
