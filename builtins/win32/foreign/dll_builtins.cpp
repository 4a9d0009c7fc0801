// The DLL built-ins: calling an export, and the table of opened DLLs.
#include <cstdio>

#include "builtins/win32/foreign/foreign_state.h"
#include "platform/win32/win32_raii.h"

namespace wisp {

namespace {

enum DllCallError : int32_t { kBadDll = 1, kBadReturnType = 2, kNoFunction = 3, kOddArguments = 4 };

// The script carries on after such a failure and sees the error value with a result of 0.
int32_t call_failed(ScriptRunner& runner, Variant& result, int32_t error) {
    set_call_error(runner, error);
    result.set_int32(0);
    return kBuiltinDone;
}

// The export by name (and with an A suffix), or by ordinal.
void* find_export(HMODULE module, const Variant& function) {
    if (function.is_number()) {
        // An ordinal has 16 bits, so 65537 would ask for ordinal 1.
        return reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(uint16_t(function.to_int32()))));
    }
    const WString& name = function.text();
    // With an explicit length the count leaves out the terminator; std::string supplies its own
    // for c_str().
    int n = WideCharToMultiByte(CP_ACP, 0, win32::wide(name), name.length(), nullptr, 0, nullptr, nullptr);
    std::string ansi(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, win32::wide(name), name.length(), ansi.data(), n, nullptr, nullptr);
    if (ansi.empty()) return nullptr;
    if (FARPROC p = GetProcAddress(module, ansi.c_str())) return reinterpret_cast<void*>(p);
    // For "MessageBox", which user32 doesn't export under that name, this finds "MessageBoxA".
    ansi += 'A';
    return reinterpret_cast<void*>(GetProcAddress(module, ansi.c_str()));
}

// The arguments are DLL, return type and function, then pairs of type and value. Seven arguments
// mean 2 parameters, with types at 3 and 5 and values at 4 and 6, so 2 cached types fit because 2
// * 2 = 7 - 3.
bool same_types(const TypeCache& cache, Args args) {
    if (!cache.valid || cache.returnType != args[1].text() || cache.paramTypes.size() * 2 != args.size() - 3) return false;
    for (size_t i = 0; i < cache.paramTypes.size(); ++i)
        if (cache.paramTypes[i] != args[3 + 2 * i].text()) return false;
    return true;
}

// Parses the return and parameter types into `call`; 0 or the error value.
int32_t parse_call_types(Args args, CallDescriptor& call) {
    if (!parse_return_type(args[1].text(), call)) return kBadReturnType;
    call.paramCount = int32_t(args.size() - 3) / 2;
    call.argumentBytes = 0;
    for (int32_t i = 0; i < call.paramCount; ++i) {
        if (!parse_single_type(args[size_t(3 + 2 * i)].text(), call.params[i])) return kBadDll;
        call.argumentBytes += call.params[i].size;
    }
    return 0;
}

// Settles the types, the module and the export address before it fills any slot, so the failures
// up to that point leave no text buffers behind. Then come the call and the result array.
int32_t dll_call(ScriptRunner& runner, Args args, Variant& result) {
    if ((args.size() - 3) % 2 != 0) return call_failed(runner, result, kOddArguments);
    ForeignState& state = runner.slot<ForeignState>();
    // The cached descriptor serves the outermost call; a call from a callback gets its own.
    TypeCache& cache = state.typeCache;
    std::unique_ptr<CallDescriptor> nested;
    CallDescriptor* descriptor = &cache.descriptor;
    // While an outer call runs, native code may hold addresses of slots in the cached descriptor,
    // so a re-entrant call must not write to it.
    if (cache.busy) {
        nested = std::make_unique<CallDescriptor>();
        descriptor = nested.get();
        if (int32_t error = parse_call_types(args, *descriptor)) return call_failed(runner, result, error);
    } else if (!same_types(cache, args)) {
        // The parse overwrites the cached descriptor in place. If it stops midway, the old type
        // texts must no longer match it.
        cache.valid = false;
        if (int32_t error = parse_call_types(args, cache.descriptor)) return call_failed(runner, result, error);
        cache.returnType = args[1].text();
        cache.paramTypes.clear();
        for (size_t i = 3; i < args.size(); i += 2) cache.paramTypes.push_back(args[i].text());
        cache.valid = true;
    }
    CallDescriptor& call = *descriptor;
    // Restores the flag on each way out: a nested call puts back true, the outermost one false.
    struct Busy {
        bool& flag;
        bool was;
        ~Busy() { flag = was; }
    } busy{cache.busy, cache.busy};
    cache.busy = true;
    // invoke_foreign changes the code of a by-reference result. The parsed code is put back after
    // the call, because a later call may use the cached descriptor without parsing again.
    const int32_t returnCode = call.result.code;

    win32::Library loaded;
    HMODULE module = nullptr;
    if (args[0].is_number() || args[0].is(VariantKind::Handle)) {
        HMODULE* entry = state.libraries.find(args[0].to_int32());
        if (!entry) return call_failed(runner, result, kBadDll);
        module = *entry;
    } else {
        loaded.reset(LoadLibraryW(win32::wide(args[0].text())));
        if (!loaded) return call_failed(runner, result, kBadDll);
        module = loaded.get();
    }
    // An export address is remembered only for DLLs from the table; one loaded by name is held for
    // this call alone and may be gone by the next.
    const bool tableDll = !loaded;
    // Ordinal 5 and the name "5" are looked up differently, so the key must agree in kind as well
    // as in value.
    if (tableDll && !nested && cache.module == module &&
        cache.functionKey.is_number() == args[2].is_number() && equal_exact(cache.functionKey, args[2])) {
        call.function = cache.address;
    } else {
        call.function = find_export(module, args[2]);
        if (tableDll && !nested && call.function) {
            cache.module = module;
            cache.functionKey = args[2];
            cache.address = call.function;
        }
    }
    if (!call.function) return call_failed(runner, result, kNoFunction);

    for (int32_t i = 0; i < call.paramCount; ++i) store_slot(call.params[i], args[size_t(4 + 2 * i)]);
    const bool balanced = invoke_foreign(call);
    if (!balanced) {
        // Buffers are normally freed by load_slot, which this path doesn't reach.
        for (int32_t i = 0; i < call.paramCount; ++i) call.params[i].buffer.reset();
        return builtin_fatal(runner, ERR_FOREIGN_CALL_SETUP, u"the stack did not balance after the call");
    }
    // Element 0 is for the return value and element i + 1 for parameter i as the call left it, so
    // 2 parameters give 3 elements.
    const int32_t size = call.paramCount + 1;
    result.set_array(ArrayBlock::create(std::span<const int32_t>(&size, 1)));
    ArrayBlock& out = *result.array();
    if (call.hasResult) load_slot(call.result, out.element(0));
    else out.element(0);
    call.result.code = returnCode;
    for (int32_t i = 0; i < call.paramCount; ++i) load_slot(call.params[i], out.element(i + 1));
    // A callback that failed during the call ends the script here.
    return runner.state == RS_TERMINATING ? kBuiltinAbandon : kBuiltinDone;
}

int32_t dll_open(ScriptRunner& runner, Args args, Variant& result) {
    HMODULE module = LoadLibraryW(win32::wide(args[0].text()));
    // Each successful open adds its own entry and its own library reference, even for a DLL that
    // is already loaded; -1 means the load failed.
    result.set_int32(module ? runner.slot<ForeignState>().libraries.add(module) : -1);
    return kBuiltinDone;
}

int32_t dll_close(ScriptRunner& runner, Args args, Variant& result) {
    HMODULE* entry = runner.slot<ForeignState>().libraries.find(args[0].to_int32());
    result.set_int32(entry ? 1 : 0);
    if (entry) {
        TypeCache& cache = runner.slot<ForeignState>().typeCache;
        // Another DLL may later load at the same address and get an equal HMODULE, which would
        // then match a stale export address.
        if (cache.module == *entry) cache.module = nullptr;
        FreeLibrary(*entry);
        *entry = nullptr;
    }
    return kBuiltinDone;
}

}  // namespace

const BuiltinBinding kDllBindings[kDllBindingCount] = {
    {BuiltinRole::dll_call, dll_call},
    {BuiltinRole::dll_open, dll_open},
    {BuiltinRole::dll_close, dll_close},
};

// Entries of closed DLLs are null and are skipped. freeThunks points into the pages, so it is
// emptied before they are released; thunk addresses that native code still holds are invalid
// afterwards.
void ForeignState::teardown(ScriptRunner&) {
    for (HMODULE& module : libraries.entries)
        if (module) FreeLibrary(std::exchange(module, nullptr));
    callbacks.entries.clear();
    freeThunks.clear();
    for (void* page : thunkPages) VirtualFree(page, 0, MEM_RELEASE);
    thunkPages.clear();
}

}  // namespace wisp
