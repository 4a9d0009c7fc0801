// Path pieces shared by the file and file-system built-ins: normalising, splitting, folder trees.
#pragma once

#include "base/wstring.h"

namespace wisp {

// The full path (GetFullPathNameW) without one trailing separator (kept after a drive colon).
WString normalise_path(const WString& path);
// Index of the last separator, -1 when there is none.
int32_t last_separator(const WString& path);
// The text before the last separator ("" when there is none).
WString folder_part(const WString& path);
// The text after the last separator.
WString name_part(const WString& path);
WString join_path(const WString& folder, const WString& name);
// Creates a folder and its missing parents; an existing folder succeeds, an existing file fails.
bool create_folder_tree(const WString& path);

}  // namespace wisp
