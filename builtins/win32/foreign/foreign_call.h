// Foreign calls: type texts parsed into call descriptors, values converted into and out of
// their slots, and the call itself (stdcall or cdecl, with a stack-balance check).
#pragma once

#include <cstdint>
#include <memory>

#include "base/wstring.h"
#include "values/variant.h"

namespace wisp {

constexpr int32_t kMaxForeignParams = 32;

struct CallSlot {
    union {
        uint8_t bytes[8];
        uint32_t u32;
        int64_t i64;
        float f32;
        double f64;
    } value{};
    int32_t code = 0;
    bool byReference = false;
    int32_t size = 4;
    std::unique_ptr<uint8_t[]> buffer;  // a text's copy, freed after conversion back
    uint32_t passed = 0;                // the dispatch pointer handed over (type 15)
};

struct CallDescriptor {
    void* function = nullptr;
    bool callerCleans = false;
    int32_t argumentBytes = 0;
    int32_t paramCount = 0;
    bool hasResult = true;
    CallSlot result;
    CallSlot params[kMaxForeignParams];
};

// One type of a semicolon-separated list, from `position` (moved past its semicolon); false
// for an empty item or an unknown type.
bool parse_param_type(const WString& list, int32_t& position, CallSlot& slot);
// A single parameter type (the whole text).
bool parse_single_type(const WString& text, CallSlot& slot);
// The return type with its optional convention word; false when it fails.
bool parse_return_type(const WString& text, CallDescriptor& descriptor);

// A terminated ANSI text as a String.
WString ansi_text(const char* text);

// The value into the slot by its type code (texts get a new buffer).
void store_slot(CallSlot& slot, const Variant& value);
// The slot's value back as a Variant, freeing its buffer.
void load_slot(CallSlot& slot, Variant& value);

// Calls descriptor.function with the parameter slots; false when the stack did not balance.
bool invoke_foreign(CallDescriptor& descriptor);

}  // namespace wisp
