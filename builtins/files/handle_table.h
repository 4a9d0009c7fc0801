// The table of the script's open files and file searches, numbered from 1 by the built-ins.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/script_runner.h"
#include "frontend/text_file.h"
#include "platform/files.h"
#include "values/variant.h"

namespace wisp {

enum class HandleKind : int32_t { File = 0, Search = 1, Any = -1 };

struct HandleEntry {
    HandleKind kind = HandleKind::File;
    std::unique_ptr<TextFile> file;  // kind File
    platform::FileSearch search;     // kind Search
    bool hasPending = false;         // the first match, found at the search's start, not yet delivered
    platform::FindEntry pending;
};

// Slots hold entries or nothing; a handle is its slot's index plus one. Closed at teardown.
struct HandleTable : RunnerSlot {
    std::vector<std::unique_ptr<HandleEntry>> slots;
    void teardown(ScriptRunner&) override { slots.clear(); }
};

// Stores an entry in the first empty slot (else a new one at the end); the script handle.
int32_t handle_add(ScriptRunner& runner, std::unique_ptr<HandleEntry> entry);
// The entry a script value names when it is a number naming a live slot of `kind`; else null.
HandleEntry* lookup_handle(ScriptRunner& runner, const Variant& value, HandleKind kind);
// Closes the entry of a handle of either kind; false for an invalid handle.
bool handle_close(ScriptRunner& runner, const Variant& value);

}  // namespace wisp
