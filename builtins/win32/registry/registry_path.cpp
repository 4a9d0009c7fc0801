// Parsing registry key paths (remote prefix, root name with the view suffix, subkey) and opening them.
#include "builtins/win32/registry/registry_path.h"

#include "builtins/win32/registry/registry_words.h"
#include "platform/platform.h"

namespace wisp {

namespace {

// Splits a key path into an optional computer, a root name and a subkey, and opens the result.
// open_key walks the path from left to right, and find_root maps the upper-cased root name to a
// handle and may set the registry view. The parts are left in OpenKey, where the delete built-in
// uses them again after closing the key. Failures set the call's error before false is returned,
// so callers need not report them.
const HKEY kRoots[] = {HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT, HKEY_CURRENT_CONFIG, HKEY_CURRENT_USER, HKEY_USERS};

struct RootName {
    const char16_t* name;
    // Index into kRoots, so the order of that array must match the rows of the list.
    int root;
};
#define WISP_ROOT_ROW(role, spelling, root) {u"" spelling, root},
constexpr RootName kRootNames[] = {WISP_REGISTRY_ROOTS(WISP_ROOT_ROW)};
#undef WISP_ROOT_ROW

bool on_64bit_windows() {
    // IsWow64Process is true only for a 32-bit process on 64-bit Windows; a native 64-bit process
    // gets false and keeps its default view.
    static const bool wow64 = [] {
        BOOL is = FALSE;
        return IsWow64Process(GetCurrentProcess(), &is) && is;
    }();
    return wow64;
}

// The root of an upper-cased root name, the view suffix stripped; null when unknown.
HKEY find_root(WString name, REGSAM& view) {
    const WString suffix(u"" WISP_REGISTRY_VIEW_SUFFIX);
    const int32_t n = name.length(), s = suffix.length();
    if (n >= s && WString(name.c_str() + n - s, s) == suffix) {
        int32_t keep = n;
        // Removes trailing characters as a set, not the suffix just once: with a suffix of XY,
        // AYXY would become A.
        while (keep > 0) {
            const char16_t c = name[keep - 1];
            bool inSuffix = false;
            for (char16_t x : suffix) inSuffix |= x == c;
            if (!inSuffix) break;
            --keep;
        }
        name = WString(name.c_str(), keep);
        if (on_64bit_windows()) view = KEY_WOW64_64KEY;
    }
    for (const RootName& r : kRootNames)
        if (name == WString(r.name)) return kRoots[r.root];
    return nullptr;
}

}  // namespace

bool open_key(ScriptRunner& runner, const WString& path, REGSAM access, bool create, OpenKey& out) {
    // For "\\PC\ROOT\Sub\" the computer is "\\PC", the root name "ROOT" and the subkey "Sub".
    const char16_t* p = path.c_str();
    const char16_t* end = p + path.length();
    WString computer;
    if (end - p >= 2 && p[0] == u'\\' && p[1] == u'\\') {
        const char16_t* start = p;  // the name keeps its two backslashes for the connect call
        p += 2;
        while (p < end && *p != u'\\') ++p;
        computer = WString(start, int32_t(p - start));
        if (p < end) ++p;
    }
    const char16_t* rootStart = p;
    while (p < end && *p != u'\\') ++p;
    HKEY root = find_root(platform::upper_cased(WString(rootStart, int32_t(p - rootStart))), out.view);
    if (!root) {
        set_call_error(runner, kRegistryBadRoot);
        return false;
    }
    if (p < end) ++p;
    const char16_t* subEnd = end;
    while (subEnd > p && subEnd[-1] == u'\\') --subEnd;
    // May be empty, in which case the root itself is opened.
    out.subkey = WString(p, int32_t(subEnd - p));
    out.root = root;
    if (!computer.empty()) {
        LONG status = RegConnectRegistryW(win32::wide(computer), root, out.remoteRoot.out());
        if (status != ERROR_SUCCESS) {
            set_call_error(runner, kRegistryNoRemote);
            set_call_extended(runner, int32_t(status));
            return false;
        }
        // Later calls relative to the root must reach the remote machine, so remoteRoot has to
        // stay open as long as out.root is used.
        out.root = out.remoteRoot.get();
    }
    // Creating also opens a key that already exists.
    LONG status = create ? RegCreateKeyExW(out.root, win32::wide(out.subkey), 0, nullptr, 0, access | out.view, nullptr,
                                           out.key.out(), nullptr)
                         : RegOpenKeyExW(out.root, win32::wide(out.subkey), 0, access | out.view, out.key.out());
    if (status != ERROR_SUCCESS) {
        set_call_error(runner, kRegistryCannotOpen);
        set_call_extended(runner, int32_t(status));
        return false;
    }
    return true;
}

}  // namespace wisp
