// The installer of the file_system group, and the match collection its handlers share.
#include "builtins/file_system/file_system_handlers.h"
#include "platform/platform.h"

namespace wisp {

// Ties the file system handlers to their built-in roles and supplies two helpers they share.
// collect_matches runs a search to its end and appends the entries to the caller's list without
// clearing it, so a walk can then change the folder while looping over a fixed list. It returns
// true even if only the dot entries were found, so callers that need a match must test the list as
// well.
bool collect_matches(const WString& pattern, std::vector<platform::FindEntry>& out) {
    platform::FileSearch search;
    platform::FindEntry entry;
    if (!search.first(pattern, entry)) return false;
    do {
        // The dot entries name the folder itself and its parent; a recursive walk that followed
        // them would loop or climb out of its tree.
        if (entry.name != WString(u".") && entry.name != WString(u"..")) out.push_back(entry);
    } while (search.next(entry));
    return true;
}

// Compares the text alone, so two spellings of one location, such as a relative and a full path,
// count as different.
bool same_path(const WString& a, const WString& b) { return platform::upper_cased(a) == platform::upper_cased(b); }

void install_file_system_builtins() {
    static constexpr BuiltinBinding kBindings[] = {
        {BuiltinRole::file_copy, file_copy},
        {BuiltinRole::file_move, file_move},
        {BuiltinRole::file_delete_matching, file_delete_matching},
        {BuiltinRole::file_create_link, file_create_link},
        {BuiltinRole::path_exists, path_exists},
        {BuiltinRole::file_install, file_install},
        {BuiltinRole::file_attributes_read, file_attributes_read},
        {BuiltinRole::file_attributes_assign, file_attributes_assign},
        {BuiltinRole::file_time_read, file_time_read},
        {BuiltinRole::file_time_assign, file_time_assign},
        {BuiltinRole::file_byte_size, file_byte_size},
        {BuiltinRole::folder_create, folder_create},
        {BuiltinRole::folder_copy, folder_copy},
        {BuiltinRole::folder_move, folder_move},
        {BuiltinRole::folder_remove, folder_remove},
        {BuiltinRole::folder_total_size, folder_total_size},
        {BuiltinRole::working_folder_assign, working_folder_assign},
        {BuiltinRole::file_search_first, file_search_first},
        {BuiltinRole::file_search_next, file_search_next},
        {BuiltinRole::file_short_name, file_short_name},
        {BuiltinRole::file_long_name, file_long_name},
        {BuiltinRole::file_version_read, file_version_read},
        {BuiltinRole::file_shortcut_create, file_shortcut_create},
        {BuiltinRole::file_shortcut_read, file_shortcut_read},
        {BuiltinRole::file_to_recycle_bin, file_to_recycle_bin},
        {BuiltinRole::recycle_bin_op, recycle_bin_op},
    };
    install_builtins(BuiltinGroup::file_system, kBindings);
}

}  // namespace wisp
