// ComVariant records and the Variant <-> VARIANT conversions.
#include "builtins/win32/com/com_value.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/win32/win32_raii.h"
#include "values/array_block.h"

namespace wisp {

namespace {

// Nested arrays convert one call level per level of nesting, and the system's own copies and
// clears of the result recurse as well: deeper nesting than this is refused going out and
// cut (read as "") coming in.
constexpr int32_t kMaxArrayNesting = 1000;

// Declared early because arrays and their elements convert through each other; the definitions are
// in the second unnamed namespace below.
bool to_ole(const Variant& value, VARIANT& out, int32_t depth);
void from_ole(const VARIANT& source, Variant& out, int32_t depth);

// Atomic: sinks make records on the threads their servers call them on.
std::atomic<uint64_t> g_lastSerial{0};

// The VARIANT starts out empty because VariantCopy clears its destination before writing to it.
ComRecord* new_record(uint64_t serial) {
    auto* r = new ComRecord;
    VariantInit(&r->value);
    r->serial = serial;
    return r;
}

// A copy refers to the same object, so it keeps the serial.
void* copy_record(const void* record) {
    const auto* source = static_cast<const ComRecord*>(record);
    ComRecord* copy = new_record(source->serial);
    // Null reports the failed copy; the readers below treat a ComVariant without a record as
    // holding nothing.
    if (FAILED(VariantCopy(&copy->value, const_cast<VARIANT*>(&source->value)))) {
        delete copy;
        return nullptr;
    }
    return copy;
}

void release_record(void* record) {
    auto* r = static_cast<ComRecord*>(record);
    // Deleting the record alone would leak what the VARIANT owns, since VARIANT has no destructor.
    VariantClear(&r->value);
    delete r;
}

const ComRecord* com_record(const Variant& value) {
    return value.is(VariantKind::ComVariant) ? static_cast<const ComRecord*>(value.foreign()) : nullptr;
}

const VARIANT* record_of(const Variant& value) {
    const ComRecord* r = com_record(value);
    return r ? &r->value : nullptr;
}

// A SAFEARRAY of VARIANTs with the Array's sizes (lower bounds 0), elements in array order.
bool array_to_ole(const Variant& value, VARIANT& out, int32_t depth) {
    // The outermost array has depth 0, so 1000 nested levels pass and the next one makes the whole
    // conversion fail.
    if (depth >= kMaxArrayNesting) return false;
    ArrayBlock* block = value.array();
    const int32_t dims = block->dimension_count();
    std::vector<SAFEARRAYBOUND> bounds(static_cast<size_t>(dims));
    // SAFEARRAY's first bound is its rightmost (fastest-varying) index.
    for (int32_t d = 0; d < dims; ++d) bounds[size_t(dims - 1 - d)] = {ULONG(block->size(d)), 0};
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, UINT(dims), bounds.data());
    if (!array) return false;
    VARIANT* data = nullptr;
    SafeArrayAccessData(array, reinterpret_cast<void**>(&data));
    bool ok = true;
    for (int32_t i = 0; ok && i < block->total(); ++i) {
        // An element not yet created is sent as an empty string, without creating it in the
        // script's array.
        if (block->is_created(i)) ok = to_ole(block->element(i), data[i], depth + 1);
        else data[i].vt = VT_BSTR, data[i].bstrVal = SysAllocString(L"");
    }
    // The lock has to go before the error path below, because a locked array can't be destroyed.
    SafeArrayUnaccessData(array);
    if (!ok) {
        SafeArrayDestroy(array);
        return false;
    }
    // The result is filled in last, so a failure leaves `out` as the caller initialised it.
    out.vt = VT_ARRAY | VT_VARIANT;
    out.parray = array;
    return true;
}

void array_to_variant(SAFEARRAY* array, VARTYPE type, Variant& out, int32_t depth) {
    const int32_t dims = int32_t(SafeArrayGetDim(array));
    std::vector<int32_t> sizes(static_cast<size_t>(dims));
    for (int32_t d = 0; d < dims; ++d) {
        // These starting values give size 0 if the bounds can't be read. Lower bounds are not
        // kept: bounds 1 to 5 give size 5, and element 1 becomes element 0.
        LONG low = 0, high = -1;
        SafeArrayGetLBound(array, UINT(dims - d), &low);
        SafeArrayGetUBound(array, UINT(dims - d), &high);
        sizes[size_t(d)] = int32_t(high - low + 1);
    }
    // An array without dimensions, nested too deeply or with sizes the script's arrays don't
    // accept reads as "".
    if (dims == 0 || depth >= kMaxArrayNesting || check_array_sizes(sizes) != ArrayStatus::Ok) {
        out.set_text(WString());
        return;
    }
    out.set_array(ArrayBlock::create(sizes));
    ArrayBlock& block = *out.array();
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) return;
    const UINT elementSize = SafeArrayGetElemsize(array);
    for (int32_t i = 0; i < block.total(); ++i) {
        VARIANT element;
        VariantInit(&element);
        const void* at = static_cast<const uint8_t*>(data) + size_t(i) * elementSize;
        // VARIANT elements carry their own type and are read in place, one level deeper.
        if (type == VT_VARIANT) {
            from_ole(*static_cast<const VARIANT*>(at), block.element(i), depth + 1);
            continue;
        }
        // A plain element has no type of its own, so it is wrapped in a VARIANT of the array's
        // type and takes the same path as a single value. The wrapper borrows any string or
        // interface from the array and is therefore not cleared.
        element.vt = type;
        std::memcpy(&element.bVal, at, elementSize <= 8 ? elementSize : 8);
        from_ole(element, block.element(i), depth + 1);
    }
    SafeArrayUnaccessData(array);
}

}  // namespace

void install_com_kind() { install_foreign_kind(VariantKind::ComVariant, ForeignKindOps{&copy_record, &release_record, nullptr}); }

void ensure_com() {
    static bool initialised = false;
    if (!initialised) initialised = SUCCEEDED(CoInitialize(nullptr)) || true;
}

HRESULT create_object(const WString& name, IUnknown** out) {
    *out = nullptr;
    CLSID clsid;
    // A leading brace selects the class identifier form; any other name is looked up as a program
    // identifier.
    HRESULT hr = name.length() && name[0] == u'{' ? CLSIDFromString(win32::wide(name), &clsid)
                                                   : CLSIDFromProgID(win32::wide(name), &clsid);
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown,
                              reinterpret_cast<void**>(out));
    return hr;
}

IUnknown* unknown_of(const Variant& value) {
    const VARIANT* v = record_of(value);
    if (!v) return nullptr;
    if (v->vt == VT_DISPATCH) return v->pdispVal;
    if (v->vt == VT_UNKNOWN) return v->punkVal;
    return nullptr;
}

// Stricter than unknown_of: an object held as VT_UNKNOWN gives null here, even if it could supply
// IDispatch when asked.
IDispatch* dispatch_of(const Variant& value) {
    const VARIANT* v = record_of(value);
    return v && v->vt == VT_DISPATCH ? v->pdispVal : nullptr;
}

uint64_t object_serial(const Variant& value) {
    const ComRecord* r = com_record(value);
    return r ? r->serial : 0;
}

void set_dispatch(Variant& value, IDispatch* object) {
    // Each call takes a new serial, even for an object seen before. That costs a repeated member
    // lookup but can't mix up two objects. Incrementing first keeps 0 free for "no ComVariant".
    ComRecord* r = new_record(++g_lastSerial);
    r->value.vt = VT_DISPATCH;
    r->value.pdispVal = object;
    if (object) object->AddRef();
    value.set_foreign(VariantKind::ComVariant, r);
}

void set_ole_copy(Variant& value, const VARIANT& source) {
    ComRecord* r = new_record(++g_lastSerial);
    // VariantCopy adds a reference to an interface and duplicates strings and arrays, so the
    // caller still owns `source` and must release it itself.
    if (FAILED(VariantCopy(&r->value, const_cast<VARIANT*>(&source)))) {
        delete r;
        r = nullptr;
    }
    value.set_foreign(VariantKind::ComVariant, r);
}

bool variant_to_ole(const Variant& value, VARIANT& out) { return to_ole(value, out, 0); }

void ole_to_variant(const VARIANT& source, Variant& out) { from_ole(source, out, 0); }

namespace {

bool to_ole(const Variant& value, VARIANT& out, int32_t depth) {
    switch (value.kind()) {
    case VariantKind::Keyword:
        // This error code is the automation convention for an omitted optional argument, and it is
        // sent for any keyword.
        out.vt = VT_ERROR;
        out.scode = DISP_E_PARAMNOTFOUND;
        return true;
    case VariantKind::Int32:
        out.vt = VT_I4;
        out.lVal = value.int32_payload();
        return true;
    case VariantKind::Int64:
    // Int64 travels as a double, which is exact for whole numbers up to 2^53.
    case VariantKind::Double:
        out.vt = VT_R8;
        out.dblVal = value.to_double();
        return true;
    case VariantKind::String:
        out.vt = VT_BSTR;
        // The length is passed along so that embedded null characters survive. Null here means
        // memory ran out, as an empty string still gets a BSTR.
        out.bstrVal = SysAllocStringLen(win32::wide(value.text()), UINT(value.text().length()));
        return out.bstrVal != nullptr;
    case VariantKind::Bool:
        out.vt = VT_BOOL;
        out.boolVal = value.to_bool() ? VARIANT_TRUE : VARIANT_FALSE;
        return true;
    case VariantKind::Array: return array_to_ole(value, out, depth);
    // A reference is sent as the value it leads to and doesn't count as a nesting level.
    case VariantKind::Reference: return value.reference() && to_ole(*value.reference(), out, depth);
    case VariantKind::ComVariant: {
        const VARIANT* v = record_of(value);
        // The copy holds its own reference, which the caller gives up by clearing `out`.
        return v && SUCCEEDED(VariantCopy(&out, const_cast<VARIANT*>(v)));
    }
    case VariantKind::Binary: {
        // Empty binary data becomes a byte array with no elements, with nothing to copy.
        const uint32_t n = value.byte_length();
        SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, n);
        if (!array) return false;
        void* data = nullptr;
        SafeArrayAccessData(array, &data);
        if (n) std::memcpy(data, value.binary()->bytes(), n);
        SafeArrayUnaccessData(array);
        out.vt = VT_ARRAY | VT_UI1;
        out.parray = array;
        return true;
    }
    default: return false;  // Handle, Structure
    }
}

void from_ole(const VARIANT& source, Variant& out, int32_t depth) {
    const VARIANT* v = &source;
    while (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
    const bool byRef = (v->vt & VT_BYREF) != 0;
    const VARTYPE type = VARTYPE(v->vt & ~VT_BYREF);
    if (type & VT_ARRAY) {
        // Both a null pointer to the array and a null array end up as "".
        SAFEARRAY* array = byRef ? (v->pparray ? *v->pparray : nullptr) : v->parray;
        if (array) array_to_variant(array, VARTYPE(type & ~VT_ARRAY), out, depth);
        else out.set_text(WString());
        return;
    }
    // The value itself, for by-reference forms read through the pointer.
    auto get = [&](auto direct, auto* pointer) { return byRef ? (pointer ? *pointer : decltype(direct)()) : direct; };
    // By-reference forms share these cases with direct ones; where `get` reads the value, a null
    // pointer gives zero of that type.
    switch (type) {
    case VT_EMPTY:
    case VT_NULL: out.set_text(WString()); break;
    case VT_I1: out.set_int32(get(v->cVal, v->pcVal)); break;
    case VT_UI1: out.set_int32(get(v->bVal, v->pbVal)); break;
    case VT_I2: out.set_int32(get(v->iVal, v->piVal)); break;
    case VT_UI2: out.set_int32(get(v->uiVal, v->puiVal)); break;
    case VT_I4: out.set_int32(get(v->lVal, v->plVal)); break;
    case VT_INT: out.set_int32(get(v->intVal, v->pintVal)); break;
    // Values above the signed range wrap: 4294967295 becomes -1.
    case VT_UI4: out.set_int32(int32_t(get(v->ulVal, v->pulVal))); break;
    case VT_UINT: out.set_int32(int32_t(get(v->uintVal, v->puintVal))); break;
    case VT_I8: out.set_int64(get(v->llVal, v->pllVal)); break;
    case VT_UI8: out.set_int64(int64_t(get(v->ullVal, v->pullVal))); break;
    case VT_R4: out.set_double(get(v->fltVal, v->pfltVal)); break;
    case VT_R8: out.set_double(get(v->dblVal, v->pdblVal)); break;
    // Currency is a whole number of ten-thousandths, so 12345 reads as 1.2345.
    case VT_CY: out.set_double(double(get(v->cyVal, v->pcyVal).int64) / 10000.0); break;
    case VT_DECIMAL: {
        // Stays 0 if the conversion fails.
        double d = 0;
        VarR8FromDec(const_cast<DECIMAL*>(byRef ? v->pdecVal : &v->decVal), &d);
        out.set_double(d);
        break;
    }
    case VT_DATE: {
        SYSTEMTIME t{};
        VariantTimeToSystemTime(get(v->date, v->pdate), &t);
        char text[32];
        // Fourteen digits: four for the year and two each for month, day, hour, minute and second.
        // The zero padding makes such texts sort in time order.
        std::snprintf(text, sizeof text, "%04u%02u%02u%02u%02u%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                      t.wSecond);
        char16_t wide[32] = {};
        for (int i = 0; text[i]; ++i) wide[i] = char16_t(text[i]);
        out.set_text(wide);
        break;
    }
    case VT_BSTR: {
        // The stored length is used rather than a terminator, so embedded null characters are
        // kept.
        BSTR b = get(v->bstrVal, v->pbstrVal);
        out.set_text(b ? WString(reinterpret_cast<const char16_t*>(b), int32_t(SysStringLen(b))) : WString());
        break;
    }
    // Anything but zero counts as true, not just VARIANT_TRUE, which is -1.
    case VT_BOOL: out.set_bool(get(v->boolVal, v->pboolVal) != VARIANT_FALSE); break;
    case VT_DISPATCH: {
        IDispatch* object = get(v->pdispVal, v->ppdispVal);
        // A by-reference interface is stored in its direct form, since dispatch_of and unknown_of
        // accept no other. `plain` merely borrows the pointer; set_ole_copy adds the reference
        // that is kept.
        VARIANT plain;
        plain.vt = VT_DISPATCH;
        plain.pdispVal = object;
        set_ole_copy(out, plain);
        break;
    }
    case VT_UNKNOWN: {
        VARIANT plain;
        plain.vt = VT_UNKNOWN;
        plain.punkVal = get(v->punkVal, v->ppunkVal);
        set_ole_copy(out, plain);
        break;
    }
    // Types without a script counterpart, such as VT_ERROR, stay wrapped as they are, and to_ole
    // can hand them back unchanged.
    default: set_ole_copy(out, *v); break;
    }
}

}  // namespace

}  // namespace wisp
