// Installs the com family: creating and attaching to automation objects.
#include "builtins/api.h"
#include "builtins/win32/com/com_events.h"
#include "builtins/win32/com/com_value.h"
#include "builtins/win32/com/com_words.h"
#include "platform/win32/win32_raii.h"

#include <oleidl.h>
#include <winnetwk.h>

namespace wisp {

// Turns script calls into COM objects and hands them back as dispatch values. The create and get
// paths each end with an HRESULT and a raw IUnknown, and object_result alone turns that pair into
// the result or a reported failure. Each entry point first stores its failure value in the result
// and calls ensure_com before any other COM call. Information about an object comes from its type
// information or OLE class id, which is then looked up in the registry.
void install_object_members();

namespace {

// The object's dispatch interface as the result (taking over `unknown`), or the error value.
void object_result(ScriptRunner& runner, HRESULT hr, IUnknown* unknown, Variant& result) {
    // A success code with a null `unknown` also counts as failure and is reported as code 1. On
    // failure the result is not touched, so it keeps the value the caller stored beforehand.
    IDispatch* dispatch = nullptr;
    if (SUCCEEDED(hr) && unknown) {
        hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
        // The incoming reference is released whether or not the query worked; from here on only
        // `dispatch` matters.
        unknown->Release();
    }
    if (FAILED(hr) || !dispatch) {
        com_report_failure(runner, FAILED(hr) ? hr : 1, nullptr);
        return;
    }
    set_dispatch(result, dispatch);
    dispatch->Release();
}

// The class `name` names on `computer` (a name without backslashes; a braced CLSID, or a ProgID looked up in that computer's
// registry; with a user name, after connecting to the computer with those credentials).
HRESULT remote_class(const WString& computer, const WString& name, const wchar_t* user, const wchar_t* password,
                     CLSID& clsid) {
    // A braced CLSID needs no lookup, so neither the connection nor the remote registry is touched
    // for it.
    if (name.length() && name[0] == u'{') return CLSIDFromString(win32::wide(name), &clsid);
    const WString remote = u"\\\\" + computer;
    // The connection to the IPC$ share comes before RegConnectRegistryW, so that the registry call
    // can use the session opened with these credentials. No local device name is set, so no drive
    // letter is taken.
    if (user) {
        WString share = remote + from_ascii("\\IPC$");
        NETRESOURCEW resource{};
        resource.dwType = RESOURCETYPE_ANY;
        resource.lpRemoteName = const_cast<wchar_t*>(win32::wide(share));
        if (DWORD e = WNetAddConnection2W(&resource, password, user, 0); e != NO_ERROR) return HRESULT_FROM_WIN32(e);
    }
    win32::RegistryKey machine;
    if (LONG e = RegConnectRegistryW(win32::wide(remote), HKEY_LOCAL_MACHINE, machine.out()); e != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(e);
    const WString path = from_ascii("SOFTWARE\\Classes\\") + name + from_ascii("\\CLSID");
    wchar_t text[64];
    // One character is held back because registry text may be stored without its terminator. At
    // most 126 bytes arrive, so the closing zero lands at index 63 at the latest, the last
    // element.
    DWORD size = sizeof text - sizeof(wchar_t), type = 0;
    win32::RegistryKey key;
    LONG e = RegOpenKeyExW(machine.get(), win32::wide(path), 0, KEY_READ, key.out());
    if (e == ERROR_SUCCESS) e = RegQueryValueExW(key.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    if (e != ERROR_SUCCESS) return HRESULT_FROM_WIN32(e);
    text[size / sizeof(wchar_t)] = 0;
    return CLSIDFromString(text, &clsid);
}

// An object of `name` created on another computer (arguments: class, computer, user, password).
HRESULT create_remote(Args args, IUnknown*& object) {
    // Leading backslashes are dropped because remote_class adds its own two: both "\\LAB1" and
    // "LAB1" become "LAB1".
    WString computer = args[1].text();
    while (computer.length() && computer[0] == u'\\') computer = WString(computer.c_str() + 1, computer.length() - 1);
    // An empty user name counts as none. The call then runs without explicit credentials, and a
    // password given with it is not used.
    const bool withUser = argument_given(args, 2) && !args[2].text().empty();
    const WString user = withUser ? args[2].text() : WString();
    const WString password = argument_given(args, 3) ? args[3].text() : WString();
    CLSID clsid;
    if (HRESULT hr = remote_class(computer, args[0].text(), withUser ? win32::wide(user) : nullptr,
                                  withUser ? win32::wide(password) : nullptr, clsid);
        FAILED(hr))
        return hr;
    // COM accepts process-wide security settings only once. If they are already set, this call
    // fails and the earlier settings stay in force; the result is not checked, so creation goes on
    // either way.
    CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_CONNECT, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                         EOAC_NONE, nullptr);
    // The identity: "domain\user" splits at the first backslash.
    int32_t cut = 0;
    while (cut < user.length() && user[cut] != u'\\') ++cut;
    // Reaching the end means there was no backslash, and -1 marks that. "LAB\guest" gives cut 3,
    // domain "LAB" and account "guest"; plain "guest" becomes the account with an empty domain.
    if (cut == user.length()) cut = -1;
    const WString domain = cut >= 0 ? WString(user.c_str(), cut) : WString();
    const WString account = cut >= 0 ? WString(user.c_str() + cut + 1, user.length() - cut - 1) : user;
    // The structure holds only pointers into account, domain and password, so these strings must
    // not be changed or go out of scope while it is in use. Lengths are in characters, without the
    // terminator.
    COAUTHIDENTITY identity{reinterpret_cast<USHORT*>(const_cast<char16_t*>(account.c_str())), ULONG(account.length()),
                            reinterpret_cast<USHORT*>(const_cast<char16_t*>(domain.c_str())), ULONG(domain.length()),
                            reinterpret_cast<USHORT*>(const_cast<char16_t*>(password.c_str())), ULONG(password.length()),
                            SEC_WINNT_AUTH_IDENTITY_UNICODE};
    COAUTHINFO authentication{RPC_C_AUTHN_GSS_NEGOTIATE, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CONNECT,
                              RPC_C_IMP_LEVEL_IMPERSONATE, &identity, EOAC_NONE};
    // With no user the authentication pointer is null, and COM activates the object with its
    // default security.
    COSERVERINFO server{0, const_cast<wchar_t*>(win32::wide(computer)), withUser ? &authentication : nullptr, 0};
    MULTI_QI query{&IID_IDispatch, nullptr, S_OK};
    HRESULT hr = CoCreateInstanceEx(clsid, nullptr, CLSCTX_REMOTE_SERVER, &server, 1, &query);
    // There are two results to check: the one for the call as a whole and the one for the single
    // interface asked for.
    if (SUCCEEDED(hr)) hr = query.hr;
    if (FAILED(hr)) return hr;
    // 1 is a success code to FAILED(), so it passes through com_create as such; object_result then
    // finds the null object and reports 1.
    if (!query.pItf) return 1;
    // The credentials in COSERVERINFO cover only the activation. Calls through the returned proxy
    // need them set on the proxy itself.
    if (withUser)
        CoSetProxyBlanket(query.pItf, RPC_C_AUTHN_GSS_NEGOTIATE, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CONNECT,
                          RPC_C_IMP_LEVEL_IMPERSONATE, &identity, EOAC_DYNAMIC_CLOAKING);
    object = query.pItf;
    return S_OK;
}

// A non-empty second argument selects creation on another computer; an absent or empty one creates
// the object through create_object. The result stays 0 if either fails.
int32_t com_create(ScriptRunner& runner, Args args, Variant& result) {
    result.set_int32(0);
    ensure_com();
    if (argument_given(args, 1) && !args[1].text().empty()) {
        IUnknown* unknown = nullptr;
        HRESULT hr = create_remote(args, unknown);
        object_result(runner, hr, unknown, result);
        return kBuiltinDone;
    }
    IUnknown* unknown = nullptr;
    HRESULT hr = create_object(args[0].text(), &unknown);
    object_result(runner, hr, unknown, result);
    return kBuiltinDone;
}

// A non-empty first argument is bound as a moniker, and the second is then ignored. Otherwise the
// second names a class whose running instance is fetched; none is started. With neither,
// E_INVALIDARG is reported. The result is empty text on failure.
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
            // When the buffer is too small the function returns the size it needs, so n >=
            // MAX_PATH means `full` was not filled and the name stays as given.
            const DWORD n = GetFullPathNameW(win32::wide(name), MAX_PATH, full, nullptr);
            if (n && n < MAX_PATH) name = win32::from_wide(full);
        }
        IBindCtx* context = nullptr;
        hr = CreateBindCtx(0, &context);
        IMoniker* moniker = nullptr;
        ULONG eaten = 0;
        // Each step runs only if the one before succeeded, while the releases test their own
        // pointers. This way a failure at any step still frees what was obtained.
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
    // A value longer than 2046 bytes makes the query fail and so reads as empty. REG_EXPAND_SZ
    // text is returned with its variables unexpanded.
    if (RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return WString();
    text[size / sizeof(wchar_t)] = 0;
    return win32::from_wide(text);
}

WString guid_text(const GUID& guid) {
    // A braced GUID takes 38 characters and a terminator, so 40 is enough.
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
        // The GUID is copied out first because the attributes are no longer valid after
        // ReleaseTypeAttr.
        const GUID guid = attributes->guid;
        type->ReleaseTypeAttr(attributes);
        return class_value(from_ascii("Interface\\") + guid_text(guid), nullptr);
    }
    // These kinds work only for objects that offer IOleObject and whose class has a registered
    // ProgID; others give empty text.
    win32::ComPtr<IOleObject> ole;
    CLSID clsid;
    LPOLESTR progId = nullptr;
    if (FAILED(object->QueryInterface(IID_IOleObject, ole.out_void())) || FAILED(ole->GetUserClassID(&clsid)) ||
        FAILED(ProgIDFromCLSID(clsid, &progId)))
        return WString();
    const WString key = win32::from_wide(progId);
    // COM allocated the ProgID and the caller must free it, which is possible once `key` holds a
    // copy.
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

// A non-object, an unknown kind and a missing registration all look alike to the script: empty
// text with error 1. Without a second argument the kind is 0.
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
    // Ties each role to the function that carries it out; com_events is the one defined outside
    // this file.
    static constexpr BuiltinBinding kBindings[] = {
        {BuiltinRole::com_create, com_create},
        {BuiltinRole::com_get, com_get},
        {BuiltinRole::com_events, com_events},
        {BuiltinRole::com_object_info, com_object_info},
    };
    install_builtins(BuiltinGroup::com, kBindings);
}

}  // namespace wisp
