// File searches through handles of the shared handle table: the first match is found when the
// search opens and delivered by the first next call.
#include "builtins/file_system/file_system_handlers.h"
#include "builtins/files/handle_table.h"

namespace wisp {

namespace {
// Keeps a search alive in a HandleEntry between script calls and passes over the "." and ".."
// entries both when opening and when continuing. hasPending picks the source of a result: the
// stored match once, after that the search itself.
bool is_dots(const platform::FindEntry& e) { return e.name == WString(u".") || e.name == WString(u".."); }
}  // namespace

int32_t file_search_first(ScriptRunner& runner, Args args, Variant& result) {
    auto entry = std::make_unique<HandleEntry>();
    entry->kind = HandleKind::Search;
    bool found = entry->search.first(args[0].text(), entry->pending);
    // Remembers that first() matched something. If the loop then runs out, there were only dot
    // entries and error 1 is set; a failed first() gives -1 without it.
    bool onlyDots = found;
    while (found && is_dots(entry->pending)) found = entry->search.next(entry->pending);
    if (!found) {
        if (onlyDots) set_call_error(runner, 1);
        result.set_int32(-1);
        return kBuiltinDone;
    }
    entry->hasPending = true;
    result.set_int32(handle_add(runner, std::move(entry)));
    return kBuiltinDone;
}

int32_t file_search_next(ScriptRunner& runner, Args args, Variant& result) {
    result.set_text(WString());
    HandleEntry* entry = lookup_handle(runner, args[0], HandleKind::Search);
    platform::FindEntry match;
    bool found = false;
    if (entry && entry->hasPending) {
        match = std::move(entry->pending);
        entry->hasPending = false;
        found = true;
    } else if (entry) {
        // The assignment inside the condition carries the end of the search out of the loop in
        // found.
        while ((found = entry->search.next(match)) && is_dots(match)) {}
    }
    if (!found) {
        set_call_error(runner, 1);
        return kBuiltinDone;
    }
    result.set_text(match.name);
    if (match.is_folder()) set_call_extended(runner, 1);
    return kBuiltinDone;
}

}  // namespace wisp
