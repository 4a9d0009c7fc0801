// Automation objects as script values: the ComVariant record (an owned VARIANT) and the
// conversions between Variant and VARIANT, shared by every family that meets COM.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "engine/script_runner.h"
#include "values/variant.h"

namespace wisp {

// The record of a ComVariant: the VARIANT and the serial of the object it was made for. Copies
// keep the serial and serials are never reused, so equal serials mean the same live object.
struct ComRecord {
    VARIANT value;
    uint64_t serial;
};

// Installs the hooks of ComVariant values (copy: VariantCopy, release: VariantClear).
void install_com_kind();
// COM on this thread, initialised on first use.
void ensure_com();

// A new object of a program identifier or a class identifier in braces (IUnknown, or null on failure).
HRESULT create_object(const WString& name, IUnknown** out);

// The dispatch interface a value holds, or null (not added to).
IDispatch* dispatch_of(const Variant& value);
// The interface a value holds (dispatch or unknown), or null (not added to).
IUnknown* unknown_of(const Variant& value);
// The serial of the object a value holds (0 for no ComVariant).
uint64_t object_serial(const Variant& value);
// Makes `value` a ComVariant owning a new reference of `object` (VT_DISPATCH).
void set_dispatch(Variant& value, IDispatch* object);
// Makes `value` a ComVariant owning a copy of `source`.
void set_ole_copy(Variant& value, const VARIANT& source);

// A Variant as a VARIANT (initialised by the caller); false when it has no such form.
bool variant_to_ole(const Variant& value, VARIANT& out);
// A VARIANT as a Variant.
void ole_to_variant(const VARIANT& source, Variant& out);

}  // namespace wisp
