// Installs the com family: creating and attaching to automation objects.
#include "builtins/api.h"
#include "builtins/win32/com/com_events.h"
#include "builtins/win32/com/com_value.h"
#include "builtins/win32/com/com_words.h"
#include "platform/win32/win32_raii.h"

#include <oleidl.h>

namespace wisp {

void install_object_members();

namespace {

// The object's dispatch interface as the result (taking over `unknown`), or the error value.
void object_result(ScriptRunner& runner, HRESULT hr, IUnknown* unknown, Variant& result) {
    IDispatch* dispatch = nullptr;
    if (SUCCEEDED(hr) && unknown) {
        hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
        unknown->Release();
    }
    if (FAILED(hr) || !dispatch) {
        com_report_failure(runner, FAILED(hr) ? hr : 1, nullptr);
        return;
    }
    set_dispatch(result, dispatch);
    dispatch->Release();
}

int32_t com_create(ScriptRunner& runner, Args args, Variant& result) {
    result.set_int32(0);
    ensure_com();
    if (argument_given(args, 1) && !args[1].text().empty()) {
        set_call_error(runner, int32_t(E_NOTIMPL));  // objects on other computers are not offered
        return kBuiltinDone;
    }
    IUnknown* unknown = nullptr;
    HRESULT hr = create_object(args[0].text(), &unknown);
    object_result(runner, hr, unknown, result);
    return kBuiltinDone;
}

int32_t com_get(ScriptRunner& runner, Args args, Variant& result) {
    result.set_text(WString());
    ensure_com();
    HRESULT hr = E_INVALIDARG;
    IUnknown* unknown = nullptr;
    WString name = args[0].text();
    if (!name.empty()) {
        // An existing file is named by its full path.
        if (GetFileAttributesW(win32::wide(name)) != INVALID_FILE_ATTRIBUTES) {
            wchar_t full[MAX_PATH];
            const DWORD n = GetFullPathNameW(win32::wide(name), MAX_PATH, full, nullptr);
            if (n && n < MAX_PATH) name = win32::from_wide(full);
        }
        IBindCtx* context = nullptr;
        hr = CreateBindCtx(0, &context);
        IMoniker* moniker = nullptr;
        ULONG eaten = 0;
        if (SUCCEEDED(hr)) hr = MkParseDisplayName(context, win32::wide(name), &eaten, &moniker);
        if (SUCCEEDED(hr)) hr = moniker->BindToObject(context, nullptr, IID_IUnknown, reinterpret_cast<void**>(&unknown));
        if (moniker) moniker->Release();
        if (context) context->Release();
    } else if (argument_given(args, 1)) {
        CLSID clsid;
        hr = CLSIDFromProgID(win32::wide(args[1].text()), &clsid);
        if (SUCCEEDED(hr)) hr = GetActiveObject(clsid, nullptr, &unknown);
    }
    object_result(runner, hr, unknown, result);
    return kBuiltinDone;
}

// The text of value `name` of key `path` below HKEY_CLASSES_ROOT, or empty.
WString class_value(const WString& path, const wchar_t* name) {
    win32::RegistryKey key;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, win32::wide(path), 0, KEY_READ, key.out()) != ERROR_SUCCESS) return WString();
    wchar_t text[1024];
    DWORD type = 0, size = sizeof text - sizeof(wchar_t);
    if (RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return WString();
    text[size / sizeof(wchar_t)] = 0;
    return win32::from_wide(text);
}

WString guid_text(const GUID& guid) {
    wchar_t text[40];
    StringFromGUID2(guid, text, 40);
    return win32::from_wide(text);
}

// Kinds 0 and 1: the registered name of the object's interface. Kinds 2 to 5: values of the
// registration of the object's class name.
WString object_info(IDispatch* object, int32_t kind) {
    if (kind <= 1) {
        win32::ComPtr<ITypeInfo> type;
        TYPEATTR* attributes = nullptr;
        if (FAILED(object->GetTypeInfo(0, LOCALE_USER_DEFAULT, type.out())) || !type ||
            FAILED(type->GetTypeAttr(&attributes)))
            return WString();
        const GUID guid = attributes->guid;
        type->ReleaseTypeAttr(attributes);
        return class_value(from_ascii("Interface\\") + guid_text(guid), nullptr);
    }
    win32::ComPtr<IOleObject> ole;
    CLSID clsid;
    LPOLESTR progId = nullptr;
    if (FAILED(object->QueryInterface(IID_IOleObject, ole.out_void())) || FAILED(ole->GetUserClassID(&clsid)) ||
        FAILED(ProgIDFromCLSID(clsid, &progId)))
        return WString();
    const WString key = win32::from_wide(progId);
    CoTaskMemFree(progId);
    switch (kind) {
    case 2: return class_value(key, nullptr);
    case 3: return class_value(key, L"" WISP_COM_INFO_VALUE_3);
    case 4: {
        WString text = class_value(key, L"" WISP_COM_INFO_VALUE_4);
        return text.empty() ? class_value(key, L"" WISP_COM_INFO_VALUE_4_ELSE) : text;
    }
    case 5: return class_value(key, L"" WISP_COM_INFO_VALUE_5);
    default: return WString();
    }
}

int32_t com_object_info(ScriptRunner& runner, Args args, Variant& result) {
    IDispatch* object = dispatch_of(args[0]);
    const int32_t kind = argument_given(args, 1) ? args[1].to_int32() : 0;
    WString text = object ? object_info(object, kind) : WString();
    if (text.empty()) set_call_error(runner, 1);
    result.set_text(std::move(text));
    return kBuiltinDone;
}

}  // namespace

void install_com_builtins() {
    install_com_kind();
    install_object_members();
    static constexpr BuiltinBinding kBindings[] = {
        {BuiltinRole::com_create, com_create},
        {BuiltinRole::com_get, com_get},
        {BuiltinRole::com_events, com_events},
        {BuiltinRole::com_object_info, com_object_info},
    };
    install_builtins(BuiltinGroup::com, kBindings);
}

}  // namespace wisp
