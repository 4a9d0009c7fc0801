// The handlers of the file_system group, by file, and the match walk several of them share.
#pragma once

#include <vector>

#include "builtins/api.h"
#include "platform/files.h"

namespace wisp {

// The matches of a pattern without `.` and `..`, gathered before anything is changed (so that
// new names never join the walk); false with the system error when the search found nothing.
bool collect_matches(const WString& pattern, std::vector<platform::FindEntry>& out);
bool same_path(const WString& a, const WString& b);  // ignoring letter case
constexpr const char16_t* kAllFiles = u"*.*";

// file_operations.cpp
int32_t file_copy(ScriptRunner&, Args, Variant&);
int32_t file_move(ScriptRunner&, Args, Variant&);
int32_t file_delete_matching(ScriptRunner&, Args, Variant&);
int32_t file_create_link(ScriptRunner&, Args, Variant&);
int32_t path_exists(ScriptRunner&, Args, Variant&);
int32_t file_install(ScriptRunner&, Args, Variant&);
// attributes_times.cpp
int32_t file_attributes_read(ScriptRunner&, Args, Variant&);
int32_t file_attributes_assign(ScriptRunner&, Args, Variant&);
int32_t file_time_read(ScriptRunner&, Args, Variant&);
int32_t file_time_assign(ScriptRunner&, Args, Variant&);
int32_t file_byte_size(ScriptRunner&, Args, Variant&);
// folders.cpp
int32_t folder_create(ScriptRunner&, Args, Variant&);
int32_t folder_copy(ScriptRunner&, Args, Variant&);
int32_t folder_move(ScriptRunner&, Args, Variant&);
int32_t folder_remove(ScriptRunner&, Args, Variant&);
int32_t folder_total_size(ScriptRunner&, Args, Variant&);
int32_t working_folder_assign(ScriptRunner&, Args, Variant&);
// searches.cpp
int32_t file_search_first(ScriptRunner&, Args, Variant&);
int32_t file_search_next(ScriptRunner&, Args, Variant&);
// shell_items.cpp
int32_t file_short_name(ScriptRunner&, Args, Variant&);
int32_t file_long_name(ScriptRunner&, Args, Variant&);
int32_t file_version_read(ScriptRunner&, Args, Variant&);
int32_t file_shortcut_create(ScriptRunner&, Args, Variant&);
int32_t file_shortcut_read(ScriptRunner&, Args, Variant&);
int32_t file_to_recycle_bin(ScriptRunner&, Args, Variant&);
int32_t recycle_bin_op(ScriptRunner&, Args, Variant&);

}  // namespace wisp
