// Folders: create, copy, move and remove whole trees, total sizes, the working folder.
#include "builtins/file_system/file_system_handlers.h"
#include "builtins/file_system/paths.h"
#include "engine/script_runner.h"
#include "values/array_block.h"
#include "platform/platform.h"

namespace wisp {

namespace {

using platform::FindEntry;

// Creates, copies, moves, removes and measures folder trees. The handlers normalise their paths,
// rule out a folder going into itself, and then use recursive helpers that list a folder before
// working on its entries. A move first tries a plain rename and falls back on copy_tree followed
// by remove_tree. The helpers stop at the first failure and undo nothing, so a failed operation
// can leave part of its work behind. Links to folders are never entered, which keeps the recursion
// inside the tree and free of cycles.
bool descends(const FindEntry& e) { return e.is_folder() && !(e.attributes & platform::FA_REPARSE_POINT); }

// Copies the contents of `from` into the existing folder `to`, replacing files of the same name.
bool copy_tree(const WString& from, const WString& to) {
    std::vector<FindEntry> entries;
    collect_matches(join_path(from, kAllFiles), entries);
    for (const FindEntry& e : entries) {
        WString source = join_path(from, e.name), dest = join_path(to, e.name);
        if (!descends(e)) {
            if (e.is_folder()) continue;  // a link to a folder is not copied through
            if (!platform::copy_file(source, dest)) return false;
        } else if ((!platform::is_directory(dest) && !platform::create_directory(dest)) || !copy_tree(source, dest)) {
            return false;
        }
    }
    return true;
}

// Removes a folder with everything in it (read-only files too; links, not what they point to).
bool remove_tree(const WString& folder) {
    std::vector<FindEntry> entries;
    collect_matches(join_path(folder, kAllFiles), entries);
    for (const FindEntry& e : entries) {
        WString path = join_path(folder, e.name);
        if (descends(e)) {
            if (!remove_tree(path)) return false;
        } else if (e.is_folder()) {
            // This is a link to a folder: removing it as a directory drops the link and leaves its
            // target's contents alone.
            if (!platform::remove_directory(path)) return false;
        } else {
            // Windows refuses to delete a read-only file, so the bit is cleared first.
            if ((e.attributes & platform::FA_READONLY) &&
                !platform::set_file_attributes(path, e.attributes & ~(platform::FA_READONLY | platform::FA_DIRECTORY)))
                return false;
            if (!platform::delete_file(path)) return false;
        }
    }
    // The folder must be empty by now, which is why its contents go first.
    return platform::remove_directory(folder);
}

// Whether `inner` lies inside the folder `outer` (a copy or move into itself never ends).
bool inside(const WString& inner, const WString& outer) {
    // The length test also guards the index. The separator test rejects mere name prefixes: with
    // outer "C:\a", "C:\a\b" is inside but "C:\ab" is not, and neither is "C:\a" itself.
    if (inner.length() <= outer.length() || !platform::is_path_separator(inner[outer.length()])) return false;
    return same_path(WString(inner.c_str(), outer.length()), outer);
}

// "Docs" and "docs" qualify; two identical texts do not, as there is nothing to rename.
bool is_case_rename(const WString& a, const WString& b) { return same_path(a, b) && a != b; }

// Adds up one tree, with the totals kept in fields so that all recursion levels share them. A
// folder holding a 100-byte file and a subfolder with a 50-byte file gives 150 bytes, 2 files and
// 1 folder, or 100, 1 and 1 without `descend`. The starting folder is not counted.
struct SizeWalk {
    ScriptRunner& runner;
    bool descend;
    int64_t bytes = 0, files = 0, folders = 0;

    // False when the script is ending (the statement is then abandoned).
    bool walk(const WString& folder) {
        std::vector<FindEntry> entries;
        collect_matches(join_path(folder, kAllFiles), entries);
        for (const FindEntry& e : entries) {
            // The runner is pumped once per entry so that a long walk does not block it; step 11
            // holds the walk, polling again every 10 ms, and step 1 ends it.
            int step;
            while ((step = runner.pump_step()) == 11) platform::sleep_ms(10);
            if (step == 1) return false;
            if (!e.is_folder()) {
                bytes += int64_t(e.size);
                ++files;
                continue;
            }
            // Counted before the descent test, so links and folders that are not entered still add
            // one.
            ++folders;
            if (descend && descends(e) && !walk(join_path(folder, e.name))) return false;
        }
        return true;
    }
};

}  // namespace

int32_t folder_create(ScriptRunner&, Args args, Variant& result) {
    result.set_int32(create_folder_tree(args[0].text()) ? 1 : 0);
    return kBuiltinDone;
}

int32_t folder_copy(ScriptRunner&, Args args, Variant& result) {
    WString from = normalise_path(args[0].text()), to = normalise_path(args[1].text());
    bool overwrite = args.size() > 2 && args[2].to_bool();
    bool ok;
    if (same_path(from, to)) {
        // Copying a folder onto itself does no copying: with overwrite, a difference in letter
        // case renames it, and identical paths fail.
        ok = overwrite && is_case_rename(from, to) && platform::move_file(from, to);
    } else if (!platform::is_directory(from) || inside(to, from)) {
        ok = false;
    } else if (platform::file_attributes(to) != platform::kInvalidAttributes) {
        // This merges: files of the same name are replaced, and others already in the destination
        // stay.
        ok = platform::is_directory(to) && overwrite && copy_tree(from, to);
    } else {
        ok = create_folder_tree(to) && copy_tree(from, to);
    }
    result.set_int32(ok ? 1 : 0);
    return kBuiltinDone;
}

// An existing destination folder (with overwrite) receives the source inside it.
int32_t folder_move(ScriptRunner&, Args args, Variant& result) {
    WString from = normalise_path(args[0].text()), to = normalise_path(args[1].text());
    bool overwrite = args.size() > 2 && args[2].to_bool();
    result.set_int32(0);
    if (!platform::is_directory(from)) return kBuiltinDone;
    if (platform::is_directory(to)) {
        if (!overwrite) return kBuiltinDone;
        // Must be settled before the source's name is appended below, or a case-only rename would
        // turn into a move of the folder into itself.
        if (same_path(from, to)) {
            result.set_int32(from == to || platform::move_file(from, to) ? 1 : 0);
            return kBuiltinDone;
        }
        // Moving "C:\a" onto the existing "D:\b" makes the destination "D:\b\a".
        to = join_path(to, name_part(from));
    }
    // Checked on the final destination: moving "C:\x\a" into "C:\x" yields "C:\x\a" again, which
    // is refused here.
    if (same_path(from, to) || inside(to, from)) return kBuiltinDone;
    if (platform::move_file(from, to)) {
        result.set_int32(1);
        return kBuiltinDone;
    }
    // Across volumes, or onto an existing folder: copy, then remove the source.
    bool exists = platform::is_directory(to);
    if (platform::last_error() != platform::kErrorNotSameDevice && !exists) return kBuiltinDone;
    // The order protects the source: it is removed only once the whole copy has reported success.
    bool ok = (exists || platform::create_directory(to)) && copy_tree(from, to) && remove_tree(from);
    result.set_int32(ok ? 1 : 0);
    return kBuiltinDone;
}

int32_t folder_remove(ScriptRunner&, Args args, Variant& result) {
    WString path = normalise_path(args[0].text());
    bool recurse = args.size() > 1 && args[1].to_bool();
    // Without `recurse` the system call is used alone, and it fails on a folder that is not empty.
    bool ok = platform::is_directory(path) && (recurse ? remove_tree(path) : platform::remove_directory(path));
    result.set_int32(ok ? 1 : 0);
    return kBuiltinDone;
}

// Flags: bit 0 an array of size, files and folders; bit 1 this folder only.
int32_t folder_total_size(ScriptRunner& runner, Args args, Variant& result) {
    int32_t flags = args.size() > 1 ? args[1].to_int32() : 0;
    WString path = normalise_path(args[0].text());
    if (!platform::is_directory(path)) {
        set_call_error(runner, 1);
        result.set_int32(-1);
        return kBuiltinDone;
    }
    SizeWalk walk{runner, (flags & 2) == 0};
    // An interrupted walk has only partial totals, so the statement is abandoned before a result
    // is written.
    if (!walk.walk(path)) return kBuiltinAbandon;
    if (!(flags & 1)) {
        result.set_int64(walk.bytes);
        return kBuiltinDone;
    }
    const int32_t size = 3;
    array_create(result, std::span<const int32_t>(&size, 1));
    result.array()->element(0).set_int64(walk.bytes);
    result.array()->element(1).set_int64(walk.files);
    result.array()->element(2).set_int64(walk.folders);
    return kBuiltinDone;
}

int32_t working_folder_assign(ScriptRunner&, Args args, Variant& result) {
    result.set_int32(platform::set_current_directory(args[0].text()) ? 1 : 0);
    return kBuiltinDone;
}

}  // namespace wisp
