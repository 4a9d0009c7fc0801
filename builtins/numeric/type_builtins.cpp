// Built-ins that tell a script what kind of value it holds.
#include <cstring>

#include "builtins/api.h"
#include "builtins/numeric/numeric_parts.h"
#include "platform/system_info.h"

namespace wisp {

namespace {

// A Double equal to its truncation to a 64-bit integer (NaN, infinities and values out of
// the 64-bit range are not).
bool integral_double(double d) {
    return d >= -9223372036854775808.0 && d < 9223372036854775808.0 && double(int64_t(d)) == d;
}

// A ComVariant's record is the 16-byte VARIANT: its type at offset 0, an interface pointer at 8.
bool holds_interface(const Variant& v) {
    constexpr uint16_t kDispatch = 9, kUnknown = 13;
    const void* record = v.is(VariantKind::ComVariant) ? v.foreign() : nullptr;
    if (!record) return false;
    uint16_t type;
    void* pointer;
    std::memcpy(&type, record, sizeof type);
    std::memcpy(&pointer, static_cast<const char*>(record) + 8, sizeof pointer);
    return (type == kDispatch || type == kUnknown) && pointer;
}

using KindTest = bool (*)(const Variant&);

template <VariantKind Kind>
bool is_kind(const Variant& v) { return v.is(Kind); }
bool is_fractional(const Variant& v) { return v.is(VariantKind::Double) && !integral_double(v.double_payload()); }
bool is_integral(const Variant& v) {
    return v.is(VariantKind::Int32) || v.is(VariantKind::Int64) ||
           (v.is(VariantKind::Double) && integral_double(v.double_payload()));
}
bool is_numeric(const Variant& v) { return v.is_number(); }

// The result stays the starting Int32 1 when the test holds.
template <KindTest Test>
int32_t value_test(ScriptRunner&, std::span<Variant> args, Variant& result) {
    if (!Test(args[0])) result.set_int32(0);
    return kBuiltinDone;
}

int32_t value_is_live_window(ScriptRunner&, std::span<Variant> args, Variant& result) {
    const Variant& v = args[0];
    result.set_bool(v.is(VariantKind::Handle) && platform::is_window(v.handle_payload()));
    return kBuiltinDone;
}

// ORDER VariantKind: one name per kind, from Int32 (1) on; the last for anything else.
constexpr const char16_t* kKindNames[] = {
    u"Int32", u"Int64", u"Double", u"String", u"Array", u"Reference", u"Handle",
    u"Object", u"Bool", u"Keyword", u"Binary", u"Struct", u"Unknown",
};
static_assert(std::size(kKindNames) == kVariantKindCount + 1);

int32_t value_kind_name(ScriptRunner&, std::span<Variant> args, Variant& result) {
    uint32_t kind = uint32_t(args[0].kind());
    bool known = kind >= 1 && kind <= uint32_t(kVariantKindCount);
    result.set_text(kKindNames[known ? kind - 1 : kVariantKindCount]);
    return kBuiltinDone;
}

}  // namespace

void install_type_builtins() {
    static constexpr BuiltinBinding kBindings[] = {
        {BuiltinRole::value_is_array, value_test<is_kind<VariantKind::Array>>},
        {BuiltinRole::value_is_binary, value_test<is_kind<VariantKind::Binary>>},
        {BuiltinRole::value_is_bool, value_test<is_kind<VariantKind::Bool>>},
        {BuiltinRole::value_is_structure, value_test<is_kind<VariantKind::Structure>>},
        {BuiltinRole::value_is_fractional, value_test<is_fractional>},
        {BuiltinRole::value_is_integral, value_test<is_integral>},
        {BuiltinRole::value_is_keyword, value_test<is_kind<VariantKind::Keyword>>},
        {BuiltinRole::value_is_numeric, value_test<is_numeric>},
        {BuiltinRole::value_is_object, value_test<holds_interface>},
        {BuiltinRole::value_is_handle, value_test<is_kind<VariantKind::Handle>>},
        {BuiltinRole::value_is_string, value_test<is_kind<VariantKind::String>>},
        {BuiltinRole::value_is_live_window, value_is_live_window},
        {BuiltinRole::value_kind_name, value_kind_name},
    };
    install_builtins(BuiltinGroup::numeric, kBindings);
}

}  // namespace wisp
