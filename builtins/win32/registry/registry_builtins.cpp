// The registry built-ins: read, write, enumerate and delete keys and values.
#include <vector>

#include "builtins/win32/registry/registry_path.h"
#include "builtins/win32/registry/registry_words.h"

namespace wisp {

namespace {

// RegDeleteKeyExW where the system has it (it takes the view), else RegDeleteKeyW.
LONG delete_key(HKEY parent, const wchar_t* name, REGSAM view) {
    using DeleteKeyEx = LONG(WINAPI*)(HKEY, const wchar_t*, REGSAM, DWORD);
    // Looked up once, on the first call. The fallback has no parameter for the view, so there the
    // view is ignored.
    static const auto deleteKeyEx =
        reinterpret_cast<DeleteKeyEx>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"advapi32.dll"), "RegDeleteKeyExW")));
    return deleteKeyEx ? deleteKeyEx(parent, name, view, 0) : RegDeleteKeyW(parent, name);
}

// ---- reading ----

// A multi-string's data as lines: inner terminators become line feeds, the final ones go.
WString multi_string_text(const wchar_t* data, int32_t units) {
    // The five units a 0 b 0 0 lose one here, become "a\nb\n" below and end as "a\nb". Data with a
    // single final terminator, a 0 b 0, gives the same text, as nothing is left to trim.
    if (units > 0 && data[units - 1] == 0) --units;  // the list's final terminator
    WString text(reinterpret_cast<const char16_t*>(data), units);
    char16_t* p = text.mutable_data();
    for (int32_t i = 0; i < units; ++i)
        if (p[i] == 0) p[i] = u'\n';
    if (text.length() > 0 && text.back() == u'\n') text.resize(text.length() - 1);
    return text;
}

int32_t registry_read(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    result.set_text(WString());
    OpenKey key;
    // open_key has already set the error and extended values, so the caller gets the empty text
    // set above.
    if (!open_key(runner, args[0].text(), KEY_READ, false, key)) return kBuiltinDone;
    const WString name = args[1].text();
    DWORD type = 0, size = 0;
    // Without a buffer the call reports just the type and the size needed.
    LONG status = RegQueryValueExW(key.key.get(), win32::wide(name), nullptr, &type, nullptr, &size);
    if (status != ERROR_SUCCESS) {
        set_call_error(runner, kRegistryNoValue);
        set_call_extended(runner, int32_t(status));
        return kBuiltinDone;
    }
    // Set before the type check, so a script can still learn the type of a value that cannot be
    // converted.
    set_call_extended(runner, int32_t(type));
    if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ && type != REG_BINARY && type != REG_DWORD &&
        type != REG_QWORD) {
        set_call_error(runner, kRegistryBadData);
        return kBuiltinDone;
    }
    // One spare character so a text without its terminator still ends.
    std::vector<BYTE> data(size + sizeof(wchar_t) + 8, 0);
    // Passes the stored size rather than the buffer's, so the zeroed spare bytes stay untouched.
    // They also pad short numbers: a REG_QWORD holding only four bytes reads with a zero upper
    // half. If the value has grown since the first query, the call fails and bad data is reported.
    DWORD got = size;
    status = RegQueryValueExW(key.key.get(), win32::wide(name), nullptr, &type, data.data(), &got);
    if (status != ERROR_SUCCESS) {
        set_call_error(runner, kRegistryBadData);
        set_call_extended(runner, int32_t(status));
        return kBuiltinDone;
    }
    const auto* units = reinterpret_cast<const wchar_t*>(data.data());
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: result.set_text(win32::from_wide(units)); break;
    // Needs the byte count, since zeros inside the list do not end it; an odd last byte is dropped
    // by the division.
    case REG_MULTI_SZ: result.set_text(multi_string_text(units, int32_t(got / sizeof(wchar_t)))); break;
    case REG_BINARY: result.set_binary(data.data(), got); break;
    // A double keeps the unsigned range: 0xFFFFFFFF comes back as 4294967295, not -1.
    case REG_DWORD: result.set_double(double(*reinterpret_cast<const uint32_t*>(data.data()))); break;
    case REG_QWORD: result.set_int64(*reinterpret_cast<const int64_t*>(data.data())); break;
    }
    return kBuiltinDone;
}

// ---- writing ----

struct TypeWord {
    const char* word;
    DWORD type;
};
// Each row of the shared word list supplies a role too, which this table drops.
#define WISP_TYPE_ROW(role, spelling, type) {spelling, type},
constexpr TypeWord kTypeWords[] = {WISP_REGISTRY_TYPES(WISP_TYPE_ROW)};
#undef WISP_TYPE_ROW

// The bytes a value is written as for a registry type.
std::vector<BYTE> value_bytes(DWORD type, const Variant& value) {
    auto bytes_of = [](const void* p, size_t n) {
        auto* b = static_cast<const BYTE*>(p);
        return std::vector<BYTE>(b, b + n);
    };
    switch (type) {
    case REG_DWORD: {
        const int32_t v = value.to_int32();
        return bytes_of(&v, sizeof v);
    }
    case REG_QWORD: {
        const int64_t v = value.to_int64();
        return bytes_of(&v, sizeof v);
    }
    case REG_BINARY: {
        // make_binary converts in place, so it works on a copy and leaves the caller's argument as
        // it was.
        Variant copy = value;
        copy.make_binary();
        return bytes_of(copy.binary()->bytes(), copy.binary()->size());
    }
    case REG_MULTI_SZ: {
        const WString& text = value.text();
        // Empty text is stored as zero bytes, without any terminator.
        if (text.empty()) return {};
        std::vector<wchar_t> units(text.begin(), text.end());
        for (wchar_t& c : units)
            if (c == L'\n') c = 0;
        // One zero ends the last string and the other ends the list: "a\nb" becomes a 0 b 0 0,
        // five units or ten bytes.
        units.push_back(0);
        units.push_back(0);
        return bytes_of(units.data(), units.size() * sizeof(wchar_t));
    }
    default: {
        const WString& text = value.text();
        // The terminator is stored with the text, so "ab" takes three units or six bytes.
        return bytes_of(text.c_str(), (size_t(text.length()) + 1) * sizeof(wchar_t));
    }
    }
}

int32_t registry_write(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    result.set_int32(0);
    // One argument creates a key, four write a value; any other count returns 0 without an error.
    if (args.size() != 1 && args.size() != 4) return kBuiltinDone;
    OpenKey key;
    // Creation comes before the type word is checked, so a call with an unknown word returns 0 but
    // may already have created the key.
    if (!open_key(runner, args[0].text(), KEY_WRITE, true, key)) return kBuiltinDone;
    if (args.size() == 1) {
        result.set_int32(1);
        return kBuiltinDone;
    }
    const WString word = args[2].text();
    const TypeWord* type = nullptr;
    for (const TypeWord& t : kTypeWords)
        if (is_word(word, t.word)) type = &t;
    if (!type) return kBuiltinDone;
    const std::vector<BYTE> data = value_bytes(type->type, args[3]);
    LONG status = RegSetValueExW(key.key.get(), win32::wide(args[1].text()), 0, type->type, data.data(), DWORD(data.size()));
    if (status != ERROR_SUCCESS) set_call_extended(runner, int32_t(status));
    else result.set_int32(1);
    return kBuiltinDone;
}

// ---- enumerating ----

template <bool Values>
int32_t registry_entry_name(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    result.set_text(WString());
    OpenKey key;
    if (!open_key(runner, args[0].text(), KEY_READ, false, key)) return kBuiltinDone;
    // Scripts count from 1, the registry from 0.
    const int64_t index = args[1].to_int64() - 1;
    // Room for the longest names the registry allows, 16383 units for a value and 255 for a key,
    // plus the terminator.
    std::vector<wchar_t> name(Values ? 16384 : 256);
    DWORD length = DWORD(name.size()), type = 0;
    // The range is checked before the cast to DWORD, which would wrap: a script index of
    // 4294967297 would otherwise return the first entry again.
    LONG status = index < 0 || index > 0xFFFFFFFE ? LONG(ERROR_NO_MORE_ITEMS)
                  : Values ? RegEnumValueW(key.key.get(), DWORD(index), name.data(), &length, nullptr, &type, nullptr, nullptr)
                           : RegEnumKeyExW(key.key.get(), DWORD(index), name.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) {
        set_call_error(runner, kRegistryNoValue);
        return kBuiltinDone;
    }
    // On success length excludes the terminator, so it is the exact size of the name.
    result.set_text(win32::from_wide(name.data(), int32_t(length)));
    if (Values) set_call_extended(runner, int32_t(type));
    return kBuiltinDone;
}

// ---- deleting ----

constexpr REGSAM kDeleteAccess = KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY | READ_CONTROL;

// Deletes every subkey of `key`, depth first.
LONG delete_subkeys(HKEY key, REGSAM view) {
    // The index stays 0 because each pass deletes the first subkey and the rest move down;
    // counting up would skip some. Every pass either deletes a key or returns, so the loop ends.
    for (;;) {
        wchar_t name[256];
        DWORD length = 256;
        LONG status = RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
        if (status != ERROR_SUCCESS) return status;
        win32::RegistryKey child;
        status = RegOpenKeyExW(key, name, 0, KEY_READ | view, child.out());
        // A key that still has subkeys cannot be deleted, so the child is emptied first.
        if (status == ERROR_SUCCESS) status = delete_subkeys(child.get(), view);
        // Closed before the deletion, since the system removes a deleted key only once its last
        // handle is closed.
        child.reset();
        if (status == ERROR_SUCCESS) status = delete_key(key, name, view);
        // The first failure stops the walk; subkeys deleted up to then stay deleted.
        if (status != ERROR_SUCCESS) return status;
    }
}

int32_t registry_delete(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    result.set_int32(0);
    OpenKey key;
    if (!open_key(runner, args[0].text(), kDeleteAccess, false, key)) return kBuiltinDone;
    // Result 2 marks a deletion that failed; 0 is left for a key that could not be opened or a
    // value that was not there.
    auto failed = [&](LONG status) {
        result.set_int32(2);
        set_call_error(runner, kRegistryBadData);
        set_call_extended(runner, int32_t(status));
        return kBuiltinDone;
    };
    if (args.size() > 1) {
        LONG status = RegDeleteValueW(key.key.get(), win32::wide(args[1].text()));
        // A missing value is not an error: the result stays 0 and no error is set.
        if (status == ERROR_FILE_NOT_FOUND) return kBuiltinDone;
        if (status != ERROR_SUCCESS) return failed(status);
        result.set_int32(1);
        return kBuiltinDone;
    }
    // A root is never emptied: a path that lost its subkey would wipe the whole hive.
    if (key.subkey.empty()) return failed(ERROR_ACCESS_DENIED);
    if (LONG status = delete_subkeys(key.key.get(), key.view); status != ERROR_SUCCESS) return failed(status);
    // Only the key's own handle is closed; key.root is still needed, as the deletion names the key
    // by its path below the root.
    key.key.reset();
    if (LONG status = delete_key(key.root, win32::wide(key.subkey), key.view); status != ERROR_SUCCESS) return failed(status);
    result.set_int32(1);
    return kBuiltinDone;
}

}  // namespace

void install_registry_builtins() {
    // Subkey and value names share one template, whose flag selects the enumeration call, the
    // buffer size and whether the type is reported.
    static constexpr BuiltinBinding kBindings[] = {
        {BuiltinRole::registry_read, registry_read},
        {BuiltinRole::registry_write, registry_write},
        {BuiltinRole::registry_subkey_name, registry_entry_name<false>},
        {BuiltinRole::registry_value_name, registry_entry_name<true>},
        {BuiltinRole::registry_delete, registry_delete},
    };
    install_builtins(BuiltinGroup::registry, kBindings);
}

}  // namespace wisp
