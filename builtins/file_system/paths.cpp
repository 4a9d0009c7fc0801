// Path pieces shared by the file and file-system built-ins.
#include "builtins/file_system/paths.h"

#include "platform/files.h"

namespace wisp {

namespace {
// Handles path text and creates missing folder chains. Splitting and joining work on the string
// alone, while normalise_path and create_folder_tree ask the platform layer. create_folder_tree
// drops a trailing separator first, because folder_part of "C:\a\" is "C:\a", the same folder
// again and not its parent.
WString without_trailing_separator(const WString& path) {
    int32_t n = path.length();
    if (n > 1 && platform::is_path_separator(path[n - 1]) && path[n - 2] != u':') return WString(path.c_str(), n - 1);
    return path;
}
}  // namespace

WString normalise_path(const WString& path) { return without_trailing_separator(platform::full_path(path)); }

int32_t last_separator(const WString& path) {
    for (int32_t i = path.length(); i-- > 0;)
        if (platform::is_path_separator(path[i])) return i;
    return -1;
}

WString folder_part(const WString& path) {
    int32_t i = last_separator(path);
    return i < 0 ? WString() : WString(path.c_str(), i);
}

WString name_part(const WString& path) {
    int32_t i = last_separator(path);
    // Without a separator i is -1, so the copy starts at 0 and takes the whole path.
    return WString(path.c_str() + i + 1, path.length() - i - 1);
}

WString join_path(const WString& folder, const WString& name) {
    if (folder.empty()) return name;
    WString out = folder;
    if (!platform::is_path_separator(out.back())) out.push_back(platform::kPathSeparator);
    return out.append(name);
}

bool create_folder_tree(const WString& path) {
    WString p = without_trailing_separator(path);
    if (p.empty()) return false;
    uint32_t attributes = platform::file_attributes(p);
    if (attributes != platform::kInvalidAttributes) return (attributes & platform::FA_DIRECTORY) != 0;
    if (platform::create_directory(p)) return true;
    uint32_t error = platform::last_error();
    if (error != platform::kErrorFileNotFound && error != platform::kErrorPathNotFound) return false;
    WString parent = folder_part(p);
    // The recursion climbs until a folder exists or can be created, and gives up when no shorter
    // parent is left.
    if (parent.empty() || parent.length() == p.length() || !create_folder_tree(parent)) return false;
    // The second test accepts a folder that something else created in the meantime.
    return platform::create_directory(p) || platform::is_directory(p);
}

}  // namespace wisp
