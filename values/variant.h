// Variant: the script value (a tagged 8-byte payload plus a text), its conversions and comparisons.
//
// Representation: `payload_` holds the value as `kind_` says; `text_` is the
// value itself for String and, for every other kind, a cache of the text form
// made on the first text() and dropped by every change (Binary, whose bytes
// can be written through binary_bytes(), rebuilds it on every text()). A WString is one
// pointer and an empty one allocates nothing, so numbers, bools and handles
// never allocate, and copying a String shares its characters. Array values
// share their ArrayBlock store copy-on-write; Keyword and Binary own a record;
// ComVariant and Structure own a record through hooks that the Windows-only
// parts install (install_foreign_kind), so this code stays portable.
//
// Conversions never fail: what has no reading reads as 0, 0.0, false or "".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "values/binary_block.h"
#include "base/wstring.h"

namespace wisp {

class ArrayBlock;

enum class VariantKind : uint32_t {
    Int32 = 1,
    Int64 = 2,
    Double = 3,
    String = 4,
    Array = 5,
    Reference = 6,
    Handle = 7,
    ComVariant = 8,
    Bool = 9,
    Keyword = 10,
    Binary = 11,
    Structure = 12,
};
constexpr int kVariantKindCount = 12;

// A keyword that stands for a special argument value (the default marker).
struct KeywordValue {
    int32_t keyword;
    int32_t number;  // its numeric reading
    WString text;    // its text reading
};

// Ownership of the records of ComVariant and Structure values.
struct ForeignKindOps {
    void* (*copy)(const void* record);          // a new record, or null when the copy failed
    void (*release)(void* record);
    uint32_t (*byte_length)(const void* record);  // may be null: 0
};
// Installs the hooks for VariantKind::ComVariant or VariantKind::Structure.
void install_foreign_kind(VariantKind kind, const ForeignKindOps& ops);

// Text forms that the documentation and other parts refer to.
inline constexpr char16_t kTrueText[] = u"True";
inline constexpr char16_t kFalseText[] = u"False";
inline constexpr char16_t kDefaultKeywordText[] = u"Default";
inline constexpr int32_t kDefaultKeywordId = 41;  // the keyword identifier of the default-value literal

class Variant {
public:
    Variant() = default;
    Variant(const Variant& o) {
        if (o.is_plain()) {  // numbers, bools, handles, references: the payload is the value
            payload_ = o.payload_;
            kind_ = o.kind_;
        } else if (o.kind_ == VariantKind::String) {
            kind_ = VariantKind::String;
            text_ = o.text_;
        } else {
            copy_from(o);
        }
    }
    Variant(Variant&& o) noexcept : payload_(o.payload_), kind_(o.kind_), text_(std::move(o.text_)) {
        o.kind_ = VariantKind::Int32;
        o.payload_.i64 = 0;
    }
    ~Variant() {
        if (has_record()) release();  // text_ goes with its own destructor
    }
    Variant& operator=(const Variant& o) { assign(o); return *this; }
    Variant& operator=(Variant&& o) noexcept {
        if (has_record() || this == &o) return move_from(o);  // o may live inside the record
        payload_ = o.payload_;
        kind_ = o.kind_;
        text_ = std::move(o.text_);
        o.kind_ = VariantKind::Int32;
        o.payload_.i64 = 0;
        return *this;
    }

    static Variant from_int32(int32_t v) { Variant r; r.payload_.i32 = v; return r; }
    static Variant from_text(const WString& s) { Variant r; r.set_text(s); return r; }

    // ---- changing the value (each drops what the Variant held, text cache included) ----
    void assign(const Variant& o) {
        if (is_plain() && o.is_plain() && text_.empty()) {
            payload_ = o.payload_;
            kind_ = o.kind_;
        } else if (o.kind_ == VariantKind::String && !has_record()) {  // shares the text
            text_ = o.text_;
            kind_ = VariantKind::String;
            payload_.i64 = 0;
        } else {
            assign_slow(o);
        }
    }
    void reset() {
        if (is_plain() && text_.empty()) {
            kind_ = VariantKind::Int32;
            payload_.i64 = 0;
        } else {
            release();
        }
    }
    void set_int32(int32_t v) { replace(VariantKind::Int32); payload_.i64 = 0; payload_.i32 = v; }
    void set_int64(int64_t v) { replace(VariantKind::Int64); payload_.i64 = v; }
    void set_double(double v) { replace(VariantKind::Double); payload_.f64 = v; }
    void set_bool(bool v) { replace(VariantKind::Bool); payload_.i64 = 0; payload_.b = v ? 1 : 0; }
    void set_handle(uint32_t v) { replace(VariantKind::Handle); payload_.i64 = 0; payload_.u32 = v; }
    void set_reference(Variant* target) { replace(VariantKind::Reference); payload_.i64 = 0; payload_.ref = target; }
    void set_text(const WString& s) { replace(VariantKind::String); text_ = s; }
    void set_text(WString&& s) { replace(VariantKind::String); text_ = std::move(s); }
    void set_text(const char16_t* s) { replace(VariantKind::String); text_ = s; }
    void set_text(const char16_t* s, int32_t n) { replace(VariantKind::String); text_ = WString(s, n); }
    void set_keyword(int32_t keyword, int32_t number, const WString& text);
    void set_default_keyword();  // the value of the default-value literal
    void set_binary(const void* bytes, uint32_t size);
    // Takes ownership of a store with one more share already counted for this Variant.
    void set_array(ArrayBlock* block);
    // Gives up an Array's store without dropping its share (the caller owns it now); null
    // for other kinds, which stay as they are.
    ArrayBlock* take_array() {
        if (kind_ != VariantKind::Array) return nullptr;
        ArrayBlock* block = payload_.array;
        kind_ = VariantKind::Int32;
        payload_.i64 = 0;
        return block;
    }
    // Takes ownership of a record released by the installed hooks (may be null).
    void set_foreign(VariantKind kind, void* record);

    // ---- reading the kind and the raw payload ----
    VariantKind kind() const { return kind_; }
    bool is(VariantKind k) const { return kind_ == k; }
    bool is_string() const { return kind_ == VariantKind::String; }
    bool is_array() const { return kind_ == VariantKind::Array; }
    bool is_number() const {
        return kind_ == VariantKind::Int32 || kind_ == VariantKind::Int64 || kind_ == VariantKind::Double;
    }
    int32_t int32_payload() const { return payload_.i32; }
    int64_t int64_payload() const { return payload_.i64; }
    double double_payload() const { return payload_.f64; }
    uint32_t handle_payload() const { return payload_.u32; }
    Variant* reference() const { return kind_ == VariantKind::Reference ? payload_.ref : nullptr; }
    ArrayBlock* array() const { return kind_ == VariantKind::Array ? payload_.array : nullptr; }
    const BinaryBlock* binary() const { return kind_ == VariantKind::Binary ? payload_.binary : nullptr; }
    const KeywordValue* keyword() const { return kind_ == VariantKind::Keyword ? payload_.keyword : nullptr; }
    void* foreign() const {
        return kind_ == VariantKind::ComVariant || kind_ == VariantKind::Structure ? payload_.pointer : nullptr;
    }

    // ---- conversions (none fails) ----
    int32_t to_int32() const;
    int64_t to_int64() const;
    double to_double() const;
    bool to_bool() const;
    uint32_t to_handle() const;
    // The text form; made and cached on first use for kinds other than String.
    const WString& text() const {
        // Binary bytes may be written through binary_bytes() at any time, so their text is rebuilt.
        if (kind_ != VariantKind::String && (text_.empty() || kind_ == VariantKind::Binary)) make_text();
        return text_;
    }
    uint32_t byte_length() const;
    // Converts in place to Binary (see the rules in variant.cpp).
    void make_binary();
    // Makes the value Binary if it is not and returns its bytes for writing.
    uint8_t* binary_bytes();
    // Appends bytes to a Binary value (growing geometrically).
    void append_binary(const void* bytes, uint32_t n);
    // The String's text for changing in place (append, insert); a non-String first
    // becomes a String holding its text(). Callers leave kinds that do not become
    // texts (Array, Reference, ComVariant, Structure) alone.
    WString& mutable_text();
    // Drops the text cache after a change of the payload in place.
    void drop_text_cache() { if (kind_ != VariantKind::String) text_.clear(); }

    // Storage that has never held a Variant reads kind 0 (array elements not yet created).
    static bool slot_is_blank(const void* slot);

private:
    union Payload {
        int32_t i32;
        int64_t i64;
        double f64;
        uint32_t u32;
        uint8_t b;
        Variant* ref;
        ArrayBlock* array;
        BinaryBlock* binary;
        KeywordValue* keyword;
        void* pointer;
    };
    Payload payload_{.i64 = 0};
    VariantKind kind_ = VariantKind::Int32;
    mutable WString text_;

    void release();
    void assign_slow(const Variant& o);
    Variant& move_from(Variant& o) noexcept;
    // Releases the owned record and text, then takes the new kind (payload left to the caller).
    void replace(VariantKind k) { if (!is_plain()) release(); else text_.clear(); kind_ = k; }
    // Numbers, bools, handles and references: one bit per kind.
    static constexpr uint32_t kPlainKinds =
        (1u << uint32_t(VariantKind::Int32)) | (1u << uint32_t(VariantKind::Int64)) |
        (1u << uint32_t(VariantKind::Double)) | (1u << uint32_t(VariantKind::Bool)) |
        (1u << uint32_t(VariantKind::Handle)) | (1u << uint32_t(VariantKind::Reference));
    bool is_plain() const { return (kPlainKinds >> (uint32_t(kind_) & 31)) & 1; }
    // Kinds that own a record beside the text (arrays, keywords, bytes, foreign records).
    static constexpr uint32_t kRecordKinds =
        (1u << uint32_t(VariantKind::Array)) | (1u << uint32_t(VariantKind::ComVariant)) |
        (1u << uint32_t(VariantKind::Keyword)) | (1u << uint32_t(VariantKind::Binary)) |
        (1u << uint32_t(VariantKind::Structure));
    bool has_record() const { return (kRecordKinds >> (uint32_t(kind_) & 31)) & 1; }
    void copy_from(const Variant& o);
    ArrayBlock* shared_array_for(const Variant* target) const;
    void make_text() const;
};

inline bool Variant::slot_is_blank(const void* slot) {
    uint32_t k;
    std::memcpy(&k, static_cast<const unsigned char*>(slot) + offsetof(Variant, kind_), sizeof k);
    return k == 0;
}

// ---- comparisons (never fail) ----
bool less(const Variant& a, const Variant& b);
bool equal(const Variant& a, const Variant& b);
bool equal_exact(const Variant& a, const Variant& b);
// The class in which two kinds compare (1, 2, 3, 4, 7, 8, 9, 10, 11; 0 unordered and unequal).
int32_t comparison_class(VariantKind a, VariantKind b);

// The three readings of a text as a number (hexadecimal with the 0x prefix, else decimal).
int32_t text_to_int32(const char16_t* s, int32_t n);
int64_t text_to_int64(const char16_t* s, int32_t n);
double text_to_double(const char16_t* s, int32_t n);
// to_int64 of a double: truncation, snapped to the next integer within 10 units in the last place.
int64_t double_to_int64(double d);
int32_t double_to_int32(double d);
// Text forms of numbers.
WString int64_text(int64_t v);
WString double_text(double d);
WString handle_text(uint32_t h);

}  // namespace wisp
