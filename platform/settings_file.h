// Settings (INI) files: the system's private-profile functions on Windows; on POSIX a reader and
// writer of the same format (sections in brackets, key=value lines, keys without regard to case).
#pragma once

#include "base/wstring.h"

namespace wisp::platform {

constexpr int32_t kProfileValueUnits = 65535;  // the buffer of one value, terminator included

// GetPrivateProfileStringW: the value, or `fallback` when the key is missing.
WString profile_read(const WString& file, const WString& section, const WString& key, const WString& fallback);
// WritePrivateProfileStringW with a value, a null value (key deleted) or a null key (section deleted).
bool profile_write(const WString& file, const WString& section, const WString& key, const WString& value);
bool profile_delete_key(const WString& file, const WString& section, const WString& key);
bool profile_delete_section(const WString& file, const WString& section);
// Writes the system's cached copy of `file` out (all arguments null).
void profile_flush(const WString& file);
// A section's entries, each ended by a NUL, as the system returns them (the whole section: the
// buffer grows until it fits); false when there are none.
bool profile_read_section(const WString& file, const WString& section, WString& data);
// Replaces a section's entries (creating it when needed); `data` is entries ended by NULs, then a NUL.
bool profile_write_section(const WString& file, const WString& section, const WString& data);
// Section names, each ended by a NUL; false when there are none.
bool profile_section_names(const WString& file, WString& names);

}  // namespace wisp::platform
