// Native callbacks: script functions behind executable thunks that native code calls.
#include <cstring>

#include "builtins/win32/foreign/foreign_state.h"
#include "engine/calls.h"
#include "platform/platform.h"

namespace wisp {

namespace {

enum CallbackError : int32_t { kBadReturn = 1, kBadParam = 2, kNoFunction = 3 };

// The 24-byte template fits in one slot, and a page divides evenly into 128 slots.
constexpr size_t kThunkSize = 32;
constexpr size_t kPageSize = 4096;

// Runs the record's script function with the arguments at `stack`; its Int64 conversion's low
// 32 bits are the callback's result. Nothing is thrown back into native code: a fatal error
// in the function leaves the runner terminating, and the foreign call that led here ends the
// statement when it returns.
extern "C" uint32_t __cdecl wisp_callback_dispatch(CallbackRecord* record, const uint8_t* stack) {
    ScriptRunner& runner = main_runner();
    if (runner.state == RS_TERMINATING) return 0;
    // dll_callback_free patches a null record into the thunk, so a call through a freed callback
    // ends up here.
    if (!record) {
        runner.report_runtime_error(ERR_FOREIGN_CALL_SETUP, runner.builtinColumn, u"a freed callback was called");
        return 0;
    }
    CallDescriptor& descriptor = record->descriptor;
    // The slots belong to the record and are refilled by each call. The script function gets its
    // own Variants, so a re-entrant call of the same callback leaves the outer call's arguments
    // alone.
    std::vector<Variant> args(size_t(descriptor.paramCount));
    for (int32_t i = 0; i < descriptor.paramCount; ++i) {
        CallSlot& slot = descriptor.params[i];
        slot.value.i64 = 0;
        // Arguments lie one after another: for a 4-byte and then an 8-byte parameter the copies
        // start at offsets 0 and 4, and the pointer ends at 12.
        std::memcpy(slot.value.bytes, stack, size_t(slot.size));
        stack += slot.size;
        // Texts arrive as pointers: read them where they are.
        if (slot.code == 6 || slot.code == 7) {
            // load_slot can't serve for texts here, since it reads them from slot.buffer, which
            // nothing fills on this path. A null pointer becomes an empty text.
            if (!slot.value.u32) args[size_t(i)].set_text(WString());
            else if (slot.code == 7) args[size_t(i)].set_text(reinterpret_cast<const char16_t*>(uintptr_t(slot.value.u32)));
            else args[size_t(i)].set_text(ansi_text(reinterpret_cast<const char*>(uintptr_t(slot.value.u32))));
        } else {
            // With `passed` equal to the value, load_slot doesn't release the object.
            slot.passed = slot.value.u32;  // an object the caller lends
            load_slot(slot, args[size_t(i)]);
        }
    }
    // Callbacks can nest, so the old value is put back afterwards instead of a plain false.
    const bool wasInside = runner.inDirectCallback;
    runner.inDirectCallback = true;
    Variant value;
    bool returned = false;
    call_script_function_by_name(runner, record->functionName, args, 0, value, returned, true);
    runner.inDirectCallback = wasInside;
    return uint32_t(value.to_int64());
}

}  // namespace

// mov ecx, record; lea eax, [esp+4]; push eax; push ecx; mov eax, dispatcher; call eax;
// add esp, 8; then ret N or ret.
void patch_thunk(uint8_t* thunk, CallbackRecord* record, bool calleeCleans, int32_t argumentBytes) {
    // Offsets 1 and 12 receive the two addresses. The return sits at 21, with two spare bytes
    // after it for the operand of ret N.
    static const uint8_t kTemplate[] = {0xB9, 0, 0, 0, 0, 0x8D, 0x44, 0x24, 0x04, 0x50, 0x51, 0xB8, 0, 0, 0, 0,
                                        0xFF, 0xD0, 0x83, 0xC4, 0x08, 0xC3, 0, 0};
    std::memcpy(thunk, kTemplate, sizeof kTemplate);
    const uint32_t recordAddress = uint32_t(reinterpret_cast<uintptr_t>(record));
    const uint32_t dispatcher = uint32_t(reinterpret_cast<uintptr_t>(&wisp_callback_dispatch));
    std::memcpy(thunk + 1, &recordAddress, 4);
    std::memcpy(thunk + 12, &dispatcher, 4);
    // With 12 argument bytes a callee-cleaned thunk ends in ret 12. Without arguments the plain
    // ret suits both conventions.
    if (calleeCleans && argumentBytes > 0) {
        const uint16_t bytes = uint16_t(argumentBytes);
        thunk[21] = 0xC2;
        std::memcpy(thunk + 22, &bytes, 2);
    }
    FlushInstructionCache(GetCurrentProcess(), thunk, kThunkSize);
}

uint8_t* ForeignState::new_thunk() {
    if (freeThunks.empty()) {
        void* page = VirtualAlloc(nullptr, kPageSize, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
        if (!page) return nullptr;
        thunkPages.push_back(page);
        // Filling from offset 4064 down to 0 leaves the lowest address at the back of the list,
        // where thunks are taken from.
        for (size_t at = kPageSize; at >= kThunkSize; at -= kThunkSize)
            freeThunks.push_back(static_cast<uint8_t*>(page) + at - kThunkSize);
    }
    uint8_t* thunk = freeThunks.back();
    freeThunks.pop_back();
    return thunk;
}

namespace {

// Function, return type and parameters are checked before a thunk is taken, so a rejected call
// uses none up.
int32_t dll_callback_create(ScriptRunner& runner, Args args, Variant& result) {
    result.set_int32(0);
    auto record = std::make_unique<CallbackRecord>();
    record->functionName = platform::upper_cased(args[0].text());
    const UserFunction* function = runner.find_function(record->functionName);
    // A thunk passes a fixed number of arguments, so a function with optional parameters is
    // refused.
    if (!function || function->minParams != function->maxParams) {
        set_call_error(runner, kNoFunction);
        return kBuiltinDone;
    }
    CallDescriptor& descriptor = record->descriptor;
    if (!parse_return_type(args[1].text(), descriptor)) {
        set_call_error(runner, kBadReturn);
        return kBuiltinDone;
    }
    const WString& list = args[2].text();
    int32_t count = 0;
    for (char16_t c : list.view()) count += c == u';';
    // "a;b" has one separator and counts as 2; "a;b;" has two and also counts as 2. An empty list
    // counts as 0.
    if (list.length() >= 2 && list.back() != u';') ++count;
    if (count > kMaxForeignParams) {
        set_call_error(runner, kBadParam);
        return kBuiltinDone;
    }
    descriptor.paramCount = count;
    descriptor.argumentBytes = 0;
    int32_t position = 0;
    for (int32_t i = 0; i < count; ++i) {
        CallSlot& slot = descriptor.params[i];
        if (!parse_param_type(list, position, slot) || slot.byReference) {
            set_call_error(runner, kBadParam);
            return kBuiltinDone;
        }
        descriptor.argumentBytes += slot.size;
    }
    ForeignState& state = runner.slot<ForeignState>();
    record->thunk = state.new_thunk();
    if (!record->thunk) {
        set_call_error(runner, kBadReturn);
        return kBuiltinDone;
    }
    // The thunk holds the record's raw address. The move below passes on ownership only, and the
    // record stays where it is on the heap.
    patch_thunk(record->thunk, record.get(), !descriptor.callerCleans, descriptor.argumentBytes);
    result.set_int32(state.callbacks.add(std::move(record)));
    return kBuiltinDone;
}

int32_t dll_callback_address(ScriptRunner& runner, Args args, Variant& result) {
    auto* entry = runner.slot<ForeignState>().callbacks.find(args[0].to_int32());
    if (entry) result.set_handle(uint32_t(reinterpret_cast<uintptr_t>((*entry)->thunk)));
    else result.set_int32(0);
    return kBuiltinDone;
}

int32_t dll_callback_free(ScriptRunner& runner, Args args, Variant& result) {
    ForeignState& state = runner.slot<ForeignState>();
    auto* entry = state.callbacks.find(args[0].to_int32());
    result.set_int32(entry ? 1 : 0);
    if (!entry) return kBuiltinDone;
    CallbackRecord& record = **entry;
    // The thunk keeps its return so a late caller's stack stays right, and reaches no record.
    patch_thunk(record.thunk, nullptr, !record.descriptor.callerCleans, record.descriptor.argumentBytes);
    // Thunks are taken from the back, so one put at the front is reused only after the others in
    // the list; until then a late call still finds the null record.
    state.freeThunks.insert(state.freeThunks.begin(), record.thunk);
    // Comes last, because the patch above reads the thunk and the descriptor from the record.
    entry->reset();
    return kBuiltinDone;
}

}  // namespace

const BuiltinBinding kCallbackBindings[kCallbackBindingCount] = {
    {BuiltinRole::dll_callback_create, dll_callback_create},
    {BuiltinRole::dll_callback_address, dll_callback_address},
    {BuiltinRole::dll_callback_free, dll_callback_free},
};

}  // namespace wisp
