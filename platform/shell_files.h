// Windows-only file services: short names, the shell's long names, version resources,
// shortcuts, junctions and the recycle bin. The POSIX half reports failure for each (the long
// name of an existing path is the path itself there).
#pragma once

#include <cstdint>

#include "base/wstring.h"

namespace wisp::platform {

bool short_path_name(const WString& path, WString& out);  // GetShortPathNameW
bool shell_long_path_name(const WString& path, WString& out);  // parsed in the desktop folder

// The fixed file version, most significant part first.
bool file_version_fixed(const WString& path, uint16_t parts[4]);
// A string-file-info query; `field` with a backslash is a complete query path, the reserved
// field `kVersionLanguageField` gives the eight hexadecimal digits of the language and code page.
bool file_version_text(const WString& path, const WString& field, WString& out);
inline constexpr const char16_t* kVersionLanguageField = u"LanguageCodePage";

struct ShortcutData {
    WString target, folder, arguments, description, iconFile;
    int32_t iconIndex = 0;
    int32_t showState = 1;
    uint16_t hotkey = 0;  // virtual key in the low byte, HOTKEYF_ flags in the high byte
};
// Fields not marked in `given` (bits 0 folder, 1 arguments, 2 description, 3 icon file,
// 4 hotkey, 5 icon index, 6 show state) are left at the shell link's defaults.
bool shortcut_create(const WString& link, const ShortcutData& data, uint32_t given);
bool shortcut_read(const WString& link, ShortcutData& data);
// The virtual key and the shift states (0x100 Shift, 0x200 Control, 0x400 Alt) that type `c`.
int32_t key_for_character(char16_t c);

// A directory junction at `link` (an empty folder) pointing to the folder `target`.
bool create_junction(const WString& link, const WString& target);

bool recycle(const WString& pathOrPattern);  // shell delete with undo (0x54)
bool recycle_bin_empty(const WString* root);  // every drive's when `root` is null

}  // namespace wisp::platform
