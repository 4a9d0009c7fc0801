// The handle table: first free slot, no fixed limit, released at the runner's teardown.
#include "builtins/files/handle_table.h"

namespace wisp {

// Hands out small numbers for open files and searches and checks them on each use. Closing empties
// a slot but leaves it in the vector, so the other handles keep their numbers. The gap is reused:
// with 1, 2 and 3 open and 2 closed, the next handle is 2 again.
int32_t handle_add(ScriptRunner& runner, std::unique_ptr<HandleEntry> entry) {
    auto& slots = runner.slot<HandleTable>().slots;
    for (size_t i = 0; i < slots.size(); ++i) {
        if (!slots[i]) {
            slots[i] = std::move(entry);
            return int32_t(i + 1);
        }
    }
    slots.push_back(std::move(entry));
    return int32_t(slots.size());
}

HandleEntry* lookup_handle(ScriptRunner& runner, const Variant& value, HandleKind kind) {
    if (!value.is_number()) return nullptr;
    int64_t n = value.to_int64();
    auto& slots = runner.slot<HandleTable>().slots;
    // Testing n < 1 first keeps a negative number from becoming a huge unsigned one.
    if (n < 1 || uint64_t(n) > slots.size()) return nullptr;
    HandleEntry* entry = slots[size_t(n - 1)].get();
    if (!entry || (kind != HandleKind::Any && entry->kind != kind)) return nullptr;
    return entry;
}

bool handle_close(ScriptRunner& runner, const Variant& value) {
    if (!lookup_handle(runner, value, HandleKind::Any)) return false;
    // The lookup above has checked the range; reset() destroys the entry with its file or search.
    runner.slot<HandleTable>().slots[size_t(value.to_int64() - 1)].reset();
    return true;
}

}  // namespace wisp
