// The Windows-only file services on POSIX: no short names, version resources, shortcuts,
// junctions or recycle bin here.
#include "platform/files.h"
#include "platform/shell_files.h"

namespace wisp::platform {

namespace {
// Most services here fail through this one helper, which records kErrorNotSupported and returns
// false, leaving output arguments untouched.
bool unsupported() {
    set_last_error(kErrorNotSupported);
    return false;
}
}  // namespace

bool short_path_name(const WString&, WString&) { return unsupported(); }

// The path is returned as given, but only if file_attributes() finds it.
bool shell_long_path_name(const WString& path, WString& out) {
    if (file_attributes(path) == kInvalidAttributes) return false;
    out = path;
    return true;
}

bool file_version_fixed(const WString&, uint16_t*) { return unsupported(); }
bool file_version_text(const WString&, const WString&, WString&) { return unsupported(); }
bool shortcut_create(const WString&, const ShortcutData&, uint32_t) { return unsupported(); }
bool shortcut_read(const WString&, ShortcutData&) { return unsupported(); }
// Lower-case ASCII letters give the code of their capital, 'a' (97) becoming 65; other characters
// keep their own code.
int32_t key_for_character(char16_t c) { return c >= u'a' && c <= u'z' ? c - 32 : c; }
bool create_junction(const WString&, const WString&) { return unsupported(); }
bool recycle(const WString&) { return unsupported(); }
bool recycle_bin_empty(const WString*) { return unsupported(); }

}  // namespace wisp::platform
