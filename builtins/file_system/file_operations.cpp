// Copying, moving and deleting files by wildcard pattern, links, and the existence test.
#include "builtins/file_system/file_system_handlers.h"
#include "builtins/file_system/paths.h"
#include "engine/script_runner.h"
#include "frontend/container.h"
#include "platform/shell_files.h"

namespace wisp {

namespace {

constexpr int32_t kOverwrite = 1;
constexpr int32_t kCreateFolders = 8;

// Splits a name at its last dot.
void split_extension(const WString& name, WString& stem, WString& extension) {
    int32_t dot = -1;
    for (int32_t i = name.length(); i-- > 0;)
        if (name[i] == u'.') { dot = i; break; }
    stem = dot < 0 ? name : WString(name.c_str(), dot);
    extension = dot < 0 ? WString() : WString(name.c_str() + dot + 1, name.length() - dot - 1);
}

// A destination part with a star: its text before the first star, the source part, then the
// rest with every further star removed. A part without one is used as given.
WString starred_part(const WString& pattern, const WString& source) {
    int32_t star = -1;
    for (int32_t i = 0; i < pattern.length() && star < 0; ++i)
        if (pattern[i] == u'*') star = i;
    if (star < 0) return pattern;
    WString out(pattern.c_str(), star);
    out.append(source);
    for (int32_t i = star + 1; i < pattern.length(); ++i)
        if (pattern[i] != u'*') out.push_back(pattern[i]);
    return out;
}

// The destination name of one source file under a destination name pattern.
WString destination_name(const WString& pattern, const WString& source) {
    bool starred = false;
    for (char16_t c : pattern) starred = starred || c == u'*';
    if (!starred) return pattern;
    WString patternStem, patternExt, sourceStem, sourceExt;
    split_extension(pattern, patternStem, patternExt);
    split_extension(source, sourceStem, sourceExt);
    WString stem = starred_part(patternStem, sourceStem);
    WString extension = starred_part(patternExt, sourceExt);
    if (extension.empty()) extension = sourceExt;
    return extension.empty() ? stem : stem + u"." + extension;
}

// A move within one volume renames; across volumes it copies and deletes the source.
bool move_one(const WString& from, const WString& to) {
    if (platform::move_file(from, to)) return true;
    if (platform::last_error() != platform::kErrorNotSameDevice) return false;
    return platform::copy_file(from, to) && platform::delete_file(from);
}

template <bool Move>
int32_t transfer(ScriptRunner&, Args args, Variant& result) {
    result.set_int32(0);
    int32_t flags = args.size() > 2 ? args[2].to_int32() : 0;
    WString source = normalise_path(args[0].text());
    const WString& given = args[1].text();
    // A destination ending with a separator is a folder, existing or not, never a file name.
    bool destIsFolder = !given.empty() && platform::is_path_separator(given.back());
    WString dest = normalise_path(given);
    if (platform::is_directory(source)) source = join_path(source, kAllFiles);
    if (destIsFolder || platform::is_directory(dest)) dest = join_path(dest, kAllFiles);
    WString destFolder = folder_part(dest), destPattern = name_part(dest);
    if ((flags & kCreateFolders) && !platform::is_directory(destFolder) && !create_folder_tree(destFolder))
        return kBuiltinDone;
    std::vector<platform::FindEntry> matches;
    if (!collect_matches(source, matches)) return kBuiltinDone;
    WString sourceFolder = folder_part(source);
    bool any = false;
    for (const platform::FindEntry& match : matches) {
        if (match.is_folder()) continue;
        WString from = join_path(sourceFolder, match.name);
        WString to = join_path(destFolder, destination_name(destPattern, match.name));
        if (platform::file_attributes(to) != platform::kInvalidAttributes) {
            if (!(flags & kOverwrite)) return kBuiltinDone;
            if (same_path(from, to)) {
                // Only the letter case differs (or nothing): the file is renamed in place.
                if (from != to && !platform::move_file(from, to)) return kBuiltinDone;
                any = true;
                continue;
            }
            if (!platform::delete_file(to)) return kBuiltinDone;
        }
        if (!(Move ? move_one(from, to) : platform::copy_file(from, to))) return kBuiltinDone;
        any = true;
    }
    result.set_int32(any ? 1 : 0);
    return kBuiltinDone;
}

}  // namespace

int32_t file_copy(ScriptRunner& runner, Args args, Variant& result) { return transfer<false>(runner, args, result); }
int32_t file_move(ScriptRunner& runner, Args args, Variant& result) { return transfer<true>(runner, args, result); }

int32_t file_delete_matching(ScriptRunner& runner, Args args, Variant& result) {
    WString pattern = normalise_path(args[0].text());
    if (platform::is_directory(pattern)) pattern = join_path(pattern, kAllFiles);
    std::vector<platform::FindEntry> matches;
    bool any = false, ok = collect_matches(pattern, matches);
    WString folder = folder_part(pattern);
    for (size_t i = 0; ok && i < matches.size(); ++i) {
        if (matches[i].is_folder()) continue;
        ok = platform::delete_file(join_path(folder, matches[i].name));
        any = true;
    }
    if (!ok || !any) {
        set_call_extended(runner, int32_t(ok ? uint32_t(platform::kErrorFileNotFound) : platform::last_error()));
        result.set_int32(0);
    }
    return kBuiltinDone;
}

// A folder target gets a junction; a file target a hard link (replacing only with overwrite 1).
int32_t file_create_link(ScriptRunner&, Args args, Variant& result) {
    WString target = normalise_path(args[0].text());
    const WString& link = args[1].text();
    bool overwrite = args.size() > 2 && args[2].to_int32() == 1;
    bool ok;
    if (platform::is_directory(target)) {
        bool made = platform::create_directory(link);
        ok = (made || overwrite) && platform::create_junction(link, target);
        if (!ok && made) platform::remove_directory(link);
    } else {
        ok = platform::create_hard_link(link, target);
        if (!ok && overwrite && platform::last_error() == platform::kErrorAlreadyExists && platform::delete_file(link))
            ok = platform::create_hard_link(link, target);
    }
    result.set_int32(ok ? 1 : 0);
    return kBuiltinDone;
}

int32_t path_exists(ScriptRunner&, Args args, Variant& result) {
    const WString& path = args[0].text();
    platform::FindEntry entry;
    result.set_int32(platform::file_attributes(path) != platform::kInvalidAttributes || platform::find_entry(path, entry));
    return kBuiltinDone;
}

// Writes an entry's bytes with its times under a temporary name beside `path`, then puts it in
// place in one step: a failed write leaves the destination as it was.
bool write_entry(const WString& path, const std::vector<uint8_t>& data, uint64_t created, uint64_t modified) {
    WString temporary = path + u".unpacking";
    platform::FileHandle h = platform::file_open(temporary, platform::FileAccess::ReadWriteCreate);
    if (h == platform::kInvalidFile) return false;
    bool ok = platform::file_write(h, data.data(), int64_t(data.size())) == int64_t(data.size());
    platform::file_close(h);
    if (ok && created) platform::set_file_time(temporary, platform::FileTimeKind::Created, created);
    if (ok && modified) platform::set_file_time(temporary, platform::FileTimeKind::Modified, modified);
    if (ok && platform::replace_file(temporary, path)) return true;
    uint32_t error = platform::last_error();
    platform::delete_file(temporary);
    platform::set_last_error(error);
    return false;
}

// From source, a copy of the script's own file (a bare name is taken from the script's folder);
// from a compiled script, the named entry of its container.
int32_t file_install(ScriptRunner& runner, Args args, Variant& result) {
    result.set_int32(0);
    const RunHost& host = *runner.host;
    WString source = args[0].text(), dest = args[1].text();
    bool overwrite = args.size() > 2 && (args[2].to_int32() & kOverwrite);
    bool endsWithSeparator = !dest.empty() && platform::is_path_separator(dest.back());
    if (host.launchMode == LAUNCH_SOURCE_FILE || host.launchMode == LAUNCH_INLINE_TEXT) {
        if (last_separator(source) < 0) source = join_path(host.scriptFolder, source);
        if (platform::is_directory(dest) && !endsWithSeparator) return kBuiltinDone;
        Variant copyArgs[3] = {Variant::from_text(source), Variant::from_text(dest), Variant::from_int32(overwrite ? kOverwrite : 0)};
        return file_copy(runner, copyArgs, result);
    }
    container::Container box;
    std::vector<uint8_t> data;
    uint64_t created = 0, modified = 0;
    int32_t code = box.open(host.scriptPath);
    if (code == 0) code = box.read_entry(source, data, created, modified);
    if (code != 0) {
        set_call_extended(runner, code);
        return kBuiltinDone;
    }
    if (endsWithSeparator || platform::is_directory(dest)) dest = join_path(dest, name_part(source));
    if (!overwrite && platform::file_attributes(dest) != platform::kInvalidAttributes) {
        set_call_extended(runner, int32_t(platform::kErrorFileExists));
        return kBuiltinDone;
    }
    if (!write_entry(dest, data, created, modified)) {
        set_call_extended(runner, int32_t(platform::last_error()));
        return kBuiltinDone;
    }
    result.set_int32(1);
    return kBuiltinDone;
}

}  // namespace wisp
