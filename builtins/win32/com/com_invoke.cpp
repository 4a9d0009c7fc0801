// Member calls and collection loops on automation objects: the operations the engine uses.
#include <cstring>
#include <unordered_map>
#include <vector>

#include "builtins/api.h"
#include "builtins/win32/com/com_events.h"
#include "builtins/win32/com/com_value.h"
#include "engine/object_members.h"
#include "platform/win32/win32_raii.h"

namespace wisp {

namespace {

// Failures set the error value to the code and fail the member (fatal in the engine), unless
// the error handler takes them.
bool failed(ScriptRunner& runner, HRESULT code, const EXCEPINFO* exception = nullptr) {
    // True means the error handler took the failure and the caller carries on as if the operation
    // had worked; false makes the operation fail.
    return com_report_failure(runner, code, exception);
}

// The VARIANTs of a call's arguments (inline for short lists), cleared at the end.
class OleArguments {
public:
    // Every VARIANT is initialised up front because the destructor clears all n of them, even when
    // conversion stops halfway through the list. Eight arguments still fit inline; with nine, the
    // whole list lives in the vector.
    explicit OleArguments(size_t n) : n_(n) {
        if (n > kInline) spill_.resize(n);
        for (size_t i = 0; i < n; ++i) VariantInit(&data()[i]);
    }
    ~OleArguments() {
        for (size_t i = 0; i < n_; ++i) VariantClear(&data()[i]);
    }
    VARIANT* data() { return n_ > kInline ? spill_.data() : inline_; }

private:
    static constexpr size_t kInline = 8;
    size_t n_;
    VARIANT inline_[kInline];
    std::vector<VARIANT> spill_;
};

// The member a call site resolved last: its name on that object (by serial) and its DISPID.
struct MemberSite {
    // Zero is also what object_serial gives for a value that is no ComVariant; serials of real
    // records start at 1.
    uint64_t serial = 0;
    WString name;
    DISPID id = DISPID_VALUE;
};

// Resolved members by call site (the member token's address). The name is kept with the entry,
// so a site whose token was freed and its address reused never takes another member's DISPID.
struct MemberSites : RunnerSlot {
    static constexpr size_t kMaxSites = 4096;  // lines of dynamic code make sites of their own
    std::unordered_map<const Token*, MemberSite> sites;
    void teardown(ScriptRunner&) override { sites.clear(); }
};

bool same_ole(const VARIANT& a, const VARIANT& b);

// A null BSTR has length 0, so it equals an empty one. Comparing by stored length also covers text
// with embedded null characters.
bool same_text(BSTR a, BSTR b) {
    const UINT n = SysStringLen(a);
    return n == SysStringLen(b) && (n == 0 || std::memcmp(a, b, n * sizeof(OLECHAR)) == 0);
}

// Same shape, element type and elements.
bool same_array(SAFEARRAY* a, SAFEARRAY* b) {
    if (!a || !b) return a == b;
    // These flags tell the element type. The remaining ones describe how the array was allocated
    // and may differ between an array and its copy.
    constexpr USHORT kTypes = FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH | FADF_VARIANT | FADF_RECORD | FADF_HAVEIID;
    const USHORT type = a->fFeatures & kTypes;
    if (a->cDims != b->cDims || type != (b->fFeatures & kTypes) || a->cbElements != b->cbElements) return false;
    // The bounds match dimension by dimension, so the elements can be compared as one flat run: 2
    // by 3 gives 6.
    size_t total = 1;
    for (USHORT d = 0; d < a->cDims; ++d) {
        const SAFEARRAYBOUND& x = a->rgsabound[d];
        const SAFEARRAYBOUND& y = b->rgsabound[d];
        if (x.cElements != y.cElements || x.lLbound != y.lLbound) return false;
        total *= x.cElements;
    }
    void* dataA = nullptr;
    void* dataB = nullptr;
    // An array that can't be locked counts as changed.
    if (FAILED(SafeArrayAccessData(a, &dataA))) return false;
    if (FAILED(SafeArrayAccessData(b, &dataB))) {
        SafeArrayUnaccessData(a);
        return false;
    }
    bool same = true;
    // VARIANT and BSTR elements can hold pointers, and the copy has its own, so a byte comparison
    // would report a change where the contents are equal. Other element types are compared as raw
    // bytes.
    if (type & FADF_VARIANT)
        for (size_t i = 0; same && i < total; ++i)
            same = same_ole(static_cast<VARIANT*>(dataA)[i], static_cast<VARIANT*>(dataB)[i]);
    else if (type & FADF_BSTR)
        for (size_t i = 0; same && i < total; ++i)
            same = same_text(static_cast<BSTR*>(dataA)[i], static_cast<BSTR*>(dataB)[i]);
    else
        same = std::memcmp(dataA, dataB, total * a->cbElements) == 0;
    SafeArrayUnaccessData(b);
    SafeArrayUnaccessData(a);
    return same;
}

// Whether a member left an argument as it was sent (`a` the copy kept of it).
bool same_ole(const VARIANT& a, const VARIANT& b) {
    if (a.vt != b.vt) return false;
    if (a.vt == VT_BSTR) return same_text(a.bstrVal, b.bstrVal);
    if (a.vt & VT_ARRAY && !(a.vt & VT_BYREF)) return same_array(a.parray, b.parray);
    switch (a.vt) {
    case VT_I4:
    case VT_ERROR: return a.lVal == b.lVal;
    case VT_BOOL: return a.boolVal == b.boolVal;
    // Comparing bits makes a NaN equal to its own copy, which the == operator would not.
    case VT_R8: return std::memcmp(&a.dblVal, &b.dblVal, sizeof a.dblVal) == 0;
    // A DECIMAL overlays the whole VARIANT, with its first two bytes under vt. Those were compared
    // above, so 14 bytes remain.
    case VT_DECIMAL: return std::memcmp(&a.decVal.wReserved + 1, &b.decVal.wReserved + 1, sizeof(DECIMAL) - 2) == 0;
    // Interface pointers and by-reference forms match by address, not by what they point to.
    default: return std::memcmp(&a.llVal, &b.llVal, sizeof a.llVal) == 0;
    }
}

HRESULT resolve_member(ScriptRunner& runner, IDispatch* dispatch, const Variant& object, const Token& member,
                       DISPID& id) {
    // No member name means the object's default member, which has a fixed DISPID and needs no
    // lookup.
    if (member.text.empty()) {
        id = DISPID_VALUE;
        return S_OK;
    }
    MemberSites& cache = runner.slot<MemberSites>();
    const uint64_t serial = object_serial(object);
    if (auto found = cache.sites.find(&member); found != cache.sites.end()) {
        // Both tests are needed: the same call site may meet another object on its next run, whose
        // DISPIDs can differ, and the token address alone doesn't prove the name. A mismatch falls
        // through to a new lookup that overwrites the entry.
        if (found->second.serial == serial && found->second.name == member.text) {
            id = found->second.id;
            return S_OK;
        }
    }
    LPOLESTR text = const_cast<LPOLESTR>(win32::wide(member.text));
    HRESULT hr = dispatch->GetIDsOfNames(IID_NULL, &text, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return hr;
    // Dropping the whole cache costs no more than fresh lookups, since an entry holds no reference
    // to its object.
    if (cache.sites.size() >= MemberSites::kMaxSites) cache.sites.clear();
    cache.sites[&member] = MemberSite{serial, member.text, id};
    return S_OK;
}

// Gives true when the call worked or the error handler took its failure. An entry of `variables`
// belongs to the argument at the same index and is null where that argument came from no variable,
// so there can't be more variables than arguments.
bool com_invoke(ScriptRunner& runner, MemberAction action, const Variant& object, const Token& member,
                std::span<Variant> args, std::span<Variant* const> variables, Variant& result) {
    IDispatch* dispatch = dispatch_of(object);
    if (!dispatch) return failed(runner, unknown_of(object) ? 4 : 2);
    DISPID id = DISPID_VALUE;
    if (HRESULT hr = resolve_member(runner, dispatch, object, member, id); FAILED(hr)) return failed(runner, hr);
    // Arguments go in reverse order.
    OleArguments ole(args.size());
    VARIANT* values = ole.data();
    for (size_t i = 0; i < args.size(); ++i)
        if (!variant_to_ole(args[i], values[args.size() - 1 - i])) return failed(runner, 5);
    // What the arguments read from variables were sent as, to see which ones the member changed.
    OleArguments sent(variables.size());
    for (size_t i = 0; i < variables.size(); ++i)
        if (variables[i]) VariantCopy(&sent.data()[i], &values[args.size() - 1 - i]);
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params{values, nullptr, UINT(args.size()), 0};
    // A call doesn't tell whether the name is a method or a property that takes arguments, so both
    // are offered and the object picks.
    WORD flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
    // A property put must name its new value as DISPID_PROPERTYPUT, and named arguments come first
    // in the list. The reversal above puts it there: indexes and value {3, "x"} become values[0] =
    // "x", values[1] = 3.
    if (action != MemberAction::Get) {
        params.rgdispidNamedArgs = &putId;
        params.cNamedArgs = 1;
        flags = action == MemberAction::PutReference ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT;
    }
    VARIANT out;
    VariantInit(&out);
    EXCEPINFO exception{};
    HRESULT hr = dispatch->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, flags, &params, &out, &exception, nullptr);
    // Some objects accept just one of the two put forms, so the other is tried once before the
    // failure is reported.
    if (hr == DISP_E_MEMBERNOTFOUND && action != MemberAction::Get) {
        flags = flags == DISPATCH_PROPERTYPUT ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT;
        hr = dispatch->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, flags, &params, &out, &exception, nullptr);
    }
    if (FAILED(hr)) {
        VariantClear(&out);
        const bool thrown = hr == DISP_E_EXCEPTION;
        // A server may postpone filling in the exception, so this has to run before the code and
        // strings are read.
        if (thrown && exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
        if (thrown) hr = exception.scode ? exception.scode : HRESULT(exception.wCode);
        // The report comes before the strings are freed because it is handed the exception that
        // holds them.
        const bool handled = failed(runner, hr, thrown ? &exception : nullptr);
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrDescription);
        SysFreeString(exception.bstrHelpFile);
        if (handled) result.set_int32(0);
        return handled;
    }
    ole_to_variant(out, result);
    VariantClear(&out);
    // A variable takes what the member changed its argument to.
    for (size_t i = 0; i < variables.size(); ++i) {
        const VARIANT& left = values[args.size() - 1 - i];
        // Unchanged arguments are skipped so that a variable keeps its kind: an Int64 of 5 is sent
        // as VT_R8, and writing it back untouched would turn it into a Double.
        if (variables[i] && !same_ole(sent.data()[i], left)) ole_to_variant(left, *variables[i]);
    }
    return true;
}

int32_t com_enumerate(ScriptRunner& runner, const Variant& collection, Variant& iterator, Variant& element) {
    // Gives 1 with an element, 0 at the end of the loop and -1 on failure. The first call creates
    // the enumerator and stores it in `iterator`; later calls find it there and just advance.
    if (!unknown_of(iterator)) {
        Variant enumerable;
        IDispatch* dispatch = dispatch_of(collection);
        if (!dispatch) return failed(runner, 1) ? 0 : -1;
        DISPPARAMS none{};
        VARIANT out;
        VariantInit(&out);
        HRESULT hr = dispatch->Invoke(DISPID_NEWENUM, IID_NULL, LOCALE_SYSTEM_DEFAULT,
                                      DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, &out, nullptr, nullptr);
        // Both pointer types share the same place in the union, and IDispatch derives from
        // IUnknown, so punkVal reads either.
        IUnknown* unknown = SUCCEEDED(hr) && (out.vt == VT_UNKNOWN || out.vt == VT_DISPATCH) ? out.punkVal : nullptr;
        IEnumVARIANT* enumerator = nullptr;
        if (!unknown || FAILED(unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&enumerator)))) {
            VariantClear(&out);
            return failed(runner, FAILED(hr) ? hr : E_NOINTERFACE) ? 0 : -1;
        }
        // The enumerator has its own reference from QueryInterface, so the returned object can be
        // let go.
        VariantClear(&out);
        enumerator->Reset();
        VARIANT holder;
        holder.vt = VT_UNKNOWN;
        holder.punkVal = enumerator;  // the holder's copy adds the reference kept
        set_ole_copy(iterator, holder);
        enumerator->Release();
    }
    IEnumVARIANT* enumerator = nullptr;
    // This adds a reference for one step, released right after Next; the iterator's own keeps the
    // enumerator alive between calls.
    if (FAILED(unknown_of(iterator)->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&enumerator)))) return -1;
    VARIANT item;
    VariantInit(&item);
    ULONG fetched = 0;
    HRESULT hr = enumerator->Next(1, &item, &fetched);
    enumerator->Release();
    // Overwriting the iterator drops the stored enumerator. The element keeps its last value.
    if (hr != S_OK || fetched != 1) {
        VariantClear(&item);
        iterator.set_int32(0);
        return 0;
    }
    ole_to_variant(item, element);
    VariantClear(&item);
    return 1;
}

}  // namespace

bool error_accepted(ScriptRunner& runner, int32_t code) { return com_report_failure(runner, code, nullptr); }

void install_object_members() { install_object_ops(ObjectOps{&com_invoke, &com_enumerate, &error_accepted}); }

}  // namespace wisp
