// Installs the com family: creating and attaching to automation objects.
#include "builtins/api.h"
#include "builtins/win32/com/com_events.h"
#include "builtins/win32/com/com_value.h"
#include "platform/win32/win32_raii.h"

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
    const WString& name = args[0].text();
    if (!name.empty()) {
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

}  // namespace

void install_com_builtins() {
    install_com_kind();
    install_object_members();
    static constexpr BuiltinBinding kBindings[] = {
        {BuiltinRole::com_create, com_create},
        {BuiltinRole::com_get, com_get},
        {BuiltinRole::com_events, com_events},
    };
    install_builtins(BuiltinGroup::com, kBindings);
}

}  // namespace wisp
