// The foreign family's state on the runner: the DLL table, the callback table with its thunk
// pages, and the per-site cache of parsed call types.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "builtins/api.h"
#include "builtins/win32/foreign/foreign_call.h"

namespace wisp {

struct CallbackRecord {
    WString functionName;  // upper-case
    CallDescriptor descriptor;
    uint8_t* thunk = nullptr;
};

// First-free-slot tables with 1-based handles.
template <class T>
struct SlotTable {
    std::vector<T> entries;
    int32_t add(T entry) {
        for (size_t i = 0; i < entries.size(); ++i)
            if (!entries[i]) { entries[i] = std::move(entry); return int32_t(i) + 1; }
        entries.push_back(std::move(entry));
        return int32_t(entries.size());
    }
    T* find(int32_t handle) {
        if (handle < 1 || size_t(handle) > entries.size() || !entries[size_t(handle) - 1]) return nullptr;
        return &entries[size_t(handle) - 1];
    }
};

// The parsed types of the last call's texts (scripts call one export in a loop).
struct TypeCache {
    WString returnType;
    std::vector<WString> paramTypes;
    CallDescriptor descriptor;
    bool valid = false;
    bool busy = false;  // a call with this descriptor runs
    // The export last found in a DLL of the table (forgotten when the DLL closes).
    HMODULE module = nullptr;
    Variant functionKey;
    void* address = nullptr;
};

struct ForeignState : RunnerSlot {
    TypeCache typeCache;
    SlotTable<HMODULE> libraries;
    SlotTable<std::unique_ptr<CallbackRecord>> callbacks;
    // Executable pages cut into thunks; a freed thunk is kept (pointing at no record) and
    // reused, so native code that calls it after the free reaches the dispatcher, not freed
    // memory. The pages go at teardown.
    std::vector<void*> thunkPages;
    std::vector<uint8_t*> freeThunks;

    uint8_t* new_thunk();
    void teardown(ScriptRunner&) override;
};

// Each piece's bindings, installed together.
constexpr int kDllBindingCount = 3;
constexpr int kCallbackBindingCount = 3;
constexpr int kStructureBindingCount = 5;
extern const BuiltinBinding kDllBindings[kDllBindingCount];
extern const BuiltinBinding kCallbackBindings[kCallbackBindingCount];
extern const BuiltinBinding kStructureBindings[kStructureBindingCount];
// The hooks of Structure values.
void install_structure_kind();

// Defined by the callback piece: points a thunk at a record (null: freed) with its return.
void patch_thunk(uint8_t* thunk, CallbackRecord* record, bool calleeCleans, int32_t argumentBytes);

}  // namespace wisp
