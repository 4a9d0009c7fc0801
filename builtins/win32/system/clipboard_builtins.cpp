// The clipboard: reading text (or the names of copied files) and setting text.
#include "builtins/win32/system/system_builtins.h"

#include <shellapi.h>

#include <cstring>
#include <cwchar>

#include "platform/platform.h"

namespace wisp {

namespace {

// The clipboard opened for the main window, closed when dropped.
class OpenClipboardScope {
public:
    // Opening fails while another window has the clipboard open. The outcome is kept so that the
    // destructor closes only what was opened here.
    explicit OpenClipboardScope(ScriptRunner& runner) : open_(OpenClipboard(HWND(runner.host->mainWindow))) {}
    ~OpenClipboardScope() {
        if (open_) CloseClipboard();
    }
    explicit operator bool() const { return open_; }

private:
    bool open_;
};

// A global memory block locked for reading or writing, unlocked when dropped.
class GlobalLockScope {
public:
    // A failed lock leaves data_ null, and then nothing is unlocked.
    explicit GlobalLockScope(HGLOBAL memory) : memory_(memory), data_(GlobalLock(memory)) {}
    ~GlobalLockScope() {
        if (data_) GlobalUnlock(memory_);
    }
    void* get() const { return data_; }

private:
    HGLOBAL memory_;
    void* data_;
};

// kClipNothing also reports a clipboard that could not be opened or, when setting, not filled.
enum : int32_t { kClipNothing = 1, kClipOtherFormats = 2, kClipNoData = 3, kClipNoLock = 4 };

int32_t clipboard_get(ScriptRunner& runner, std::span<Variant>, Variant& result) {
    result.set_text(WString());
    OpenClipboardScope clipboard(runner);
    if (!clipboard) {
        set_call_error(runner, kClipNothing);
        return kBuiltinDone;
    }
    UINT format = 0;
    // In order of preference: Unicode text loses no characters, ANSI text comes next, and file
    // names count only without text.
    for (UINT f : {UINT(CF_UNICODETEXT), UINT(CF_TEXT), UINT(CF_HDROP)}) {
        if (IsClipboardFormatAvailable(f)) {
            format = f;
            break;
        }
    }
    if (!format) {
        // Tells an empty clipboard (1) from one holding only formats not read here (2).
        set_call_error(runner, CountClipboardFormats() > 0 ? kClipOtherFormats : kClipNothing);
        return kBuiltinDone;
    }
    // The clipboard keeps ownership of this handle: it must not be freed, and it is valid only
    // while the clipboard stays open. The lock is declared after the scope, so it is released
    // first.
    HANDLE data = GetClipboardData(format);
    if (!data) {
        set_call_error(runner, kClipNoData);
        return kBuiltinDone;
    }
    GlobalLockScope lock(data);
    if (!lock.get()) {
        set_call_error(runner, kClipNoLock);
        return kBuiltinDone;
    }
    // Another program's text need not end in a NUL: never read past the block.
    const size_t bytes = GlobalSize(data);
    if (format == CF_UNICODETEXT) {
        const wchar_t* text = static_cast<const wchar_t*>(lock.get());
        // A 10-byte block allows at most 5 characters, whether or not a NUL is found.
        result.set_text(win32::from_wide(text, int32_t(wcsnlen(text, bytes / sizeof(wchar_t)))));
    } else if (format == CF_TEXT) {
        const char* text = static_cast<const char*>(lock.get());
        result.set_text(platform::decode_code_page(platform::kCodePageAnsi, text, int32_t(strnlen(text, bytes))));
    } else {
        HDROP drop = static_cast<HDROP>(lock.get());
        WString names;
        // The index 0xFFFFFFFF asks for the number of files instead of a name.
        const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            wchar_t name[MAX_PATH];
            const UINT n = DragQueryFileW(drop, i, name, MAX_PATH);
            // The separator goes before every name but the first, so two files give "a\nb" with no
            // trailing line break.
            if (i > 0) names += u'\n';
            names += win32::from_wide(name, int32_t(n));
        }
        result.set_text(names);
        // The extended value 1 marks the text as file names.
        set_call_extended(runner, 1);
    }
    return kBuiltinDone;
}

int32_t clipboard_set(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    result.set_int32(0);
    const WString text = args[0].text();
    HGLOBAL memory = nullptr;
    // Empty text allocates nothing, and the call then only empties the clipboard.
    if (!text.empty()) {
        // Includes the terminating NUL: "abc" takes 4 * 2 = 8 bytes.
        const size_t bytes = (size_t(text.length()) + 1) * sizeof(wchar_t);
        memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
        if (!memory) {
            set_call_error(runner, kClipNoData);
            return kBuiltinDone;
        }
        // Lives only in this block, because the memory must be unlocked before SetClipboardData.
        GlobalLockScope lock(memory);
        if (!lock.get()) {
            GlobalFree(memory);
            set_call_error(runner, kClipNoLock);
            return kBuiltinDone;
        }
        std::memcpy(lock.get(), text.c_str(), bytes);
    }
    OpenClipboardScope clipboard(runner);
    // EmptyClipboard must come before SetClipboardData, as it drops the old contents and makes
    // this window the owner.
    if (!clipboard || !EmptyClipboard() || (memory && !SetClipboardData(CF_UNICODETEXT, memory))) {
        // The system takes the block only when SetClipboardData succeeds, so on these paths it is
        // still ours to free.
        if (memory) GlobalFree(memory);
        set_call_error(runner, kClipNothing);
        return kBuiltinDone;
    }
    result.set_int32(1);  // the clipboard owns the memory now
    return kBuiltinDone;
}

}  // namespace

const BuiltinBinding kClipboardBindings[kClipboardBindingCount] = {
    {BuiltinRole::clipboard_get, clipboard_get},
    {BuiltinRole::clipboard_set, clipboard_set},
};

}  // namespace wisp
