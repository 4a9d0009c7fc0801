// Memory structures: C-layout definitions, their Structure values, element reads and writes.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "builtins/win32/foreign/foreign_state.h"
#include "builtins/win32/foreign/foreign_words.h"
#include "platform/win32/win32_raii.h"

namespace wisp {

namespace {

// Turns a definition text into a table of offsets, then reads and writes memory through that
// table. Creation parses the text once, rounds each element up to its alignment and pairs the
// layout with either new zeroed memory or an address supplied by the script. Reads and writes
// first resolve the structure, the element and an optional 1-based index to one address, and the
// type flags then choose the conversion. Copies of a structure value share one layout and one
// block, so a write through one copy is seen through the others. Failures set the call error and
// return 0.
enum StructError : int32_t { kSyntax = 1, kBadType = 2, kNullAddress = 3 };
enum AccessError : int32_t { kNotStructure = 1, kNoElement = 2, kIndexRange = 3, kIndexBelowOne = 5 };

struct StructType {
    const char* name;
    int32_t size;
    uint32_t flags;
};
#define WISP_STRUCT_TYPE_ROW(role, spelling, size, flags) {spelling, size, flags},
constexpr StructType kStructTypes[] = {WISP_STRUCT_TYPES(WISP_STRUCT_TYPE_ROW)};
#undef WISP_STRUCT_TYPE_ROW

struct StructElement {
    int32_t offset;
    int32_t size;
    uint32_t flags;
    WString name;  // folded
    int32_t end;   // offset + size * count
};

struct Layout {
    std::vector<StructElement> elements;
    int32_t size = 0;
};

// A Structure value: its layout and data; owned data is shared between copies and freed with
// the last one, borrowed memory never.
struct StructureRecord {
    std::shared_ptr<const Layout> layout;
    std::shared_ptr<uint8_t[]> owned;
    // Points into owned, or at the caller's address when owned is empty. Accesses go through this
    // field, so they need not know which case applies.
    uint8_t* data = nullptr;
};

// The copy constructor shares layout and block and repeats the data pointer, so the copy names the
// same memory instead of duplicating the bytes.
void* copy_structure(const void* record) { return new StructureRecord(*static_cast<const StructureRecord*>(record)); }
void release_structure(void* record) { delete static_cast<StructureRecord*>(record); }
uint32_t structure_bytes(const void* record) {
    return uint32_t(static_cast<const StructureRecord*>(record)->layout->size);
}

bool is_word_char(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}
char16_t folded(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }
bool is_blank(char16_t c) { return c == u' ' || c == u'\t'; }

const StructType* find_struct_type(const WString& word) {
    for (const StructType& type : kStructTypes) {
        // Equal lengths come first: they keep the index below inside type.name and stop a prefix
        // from matching, as int would in int64.
        if (int32_t(std::strlen(type.name)) != word.length()) continue;
        bool same = true;
        for (int32_t i = 0; same && i < word.length(); ++i) same = word[i] == char16_t(type.name[i]);
        if (same) return &type;
    }
    return nullptr;
}

// Parses and lays out a definition; 0 or the error value.
int32_t parse_definition(const WString& source, Layout& layout) {
    WString text = source;
    // Folding the whole text once makes type words and element names independent of case;
    // find_element folds its argument to match.
    for (int32_t i = 0; i < text.length(); ++i) text.mutable_data()[i] = folded(text[i]);
    if (text.empty()) return kSyntax;
    // packing caps the alignment, largest is the widest element type so far, and running is the
    // first free byte after the last element.
    int32_t packing = 8, largest = 0, running = 0;
    int32_t p = 0;
    const int32_t n = text.length();
    auto word = [&](WString& out) {
        int32_t from = p;
        while (p < n && is_word_char(text[p])) ++p;
        out = WString(text.c_str() + from, p - from);
    };
    while (p < n) {
        while (p < n && is_blank(text[p])) ++p;
        WString typeWord, name;
        word(typeWord);
        if (typeWord.empty()) return kSyntax;
        while (p < n && is_blank(text[p])) ++p;
        word(name);
        while (p < n && is_blank(text[p])) ++p;
        int64_t count = 1;
        bool counted = false;
        if (p < n && text[p] == u'[') {
            ++p;
            int64_t value = 0;
            int32_t digits = 0;
            while (p < n && text[p] >= u'0' && text[p] <= u'9') {
                // Growth stops at 100000000, so a long digit string cannot overflow; it is refused
                // below. The largest count accepted is 99999999.
                if (value < 100000000) value = value * 10 + (text[p] - u'0');
                ++p, ++digits;
            }
            if (!digits || value <= 0 || value >= 100000000 || p >= n || text[p] != u']') return kBadType;
            ++p;
            count = value;
            counted = true;
            while (p < n && is_blank(text[p])) ++p;
        }
        if (p < n && text[p] != u';') return kSyntax;
        ++p;
        const StructType* type = find_struct_type(typeWord);
        if (!type) return kBadType;
        if (type->flags & WISP_STYPE_PACK) {
            int32_t value = -1;
            // The directive's value arrives in the name position, as in align 4. A missing or
            // longer word keeps -1 and is refused; 0 restores the default of 8.
            if (name.length() <= 2 && !name.empty()) value = text_to_int32(name.c_str(), name.length());
            if (name == u"0") value = 8;
            if (value != 1 && value != 2 && value != 4 && value != 8 && value != 16) return kBadType;
            packing = value;
            continue;
        }
        // An element without a name needs a count, and can then be reached by number only.
        if (name.empty() && !counted) return kSyntax;
        uint32_t flags = type->flags;
        if (counted && (flags & (WISP_STYPE_ANSI | WISP_STYPE_BYTE | WISP_STYPE_WIDE))) flags |= WISP_STYPE_ARRAY;
        // An element is aligned to its type's size, capped by the packing, and a count does not
        // change that. For "byte a;int b" running is 1 and alignment 4, so b gets offset (1 + 3) /
        // 4 * 4 = 4; after align 1 it would get 1.
        const int32_t alignment = packing < type->size ? packing : type->size;
        const int32_t offset = (running + alignment - 1) / alignment * alignment;
        // Computed in 64 bits because several large arrays can pass the int32 range. The limit
        // stays below the int32 maximum so that the rounding steps cannot overflow.
        const int64_t end = offset + int64_t(type->size) * count;
        if (end > 0x7FFFFFF0) return kBadType;
        running = int32_t(end);
        if (type->size > largest) largest = type->size;
        layout.elements.push_back(StructElement{offset, type->size, flags, name, running});
    }
    if (layout.elements.empty()) return kSyntax;  // a packing directive alone
    // The total is padded as in C, so that structures can follow one another in an array: "int
    // a;byte b" ends at 5 and rounds to 8. The packing in force at the end of the text is the one
    // used.
    const int32_t rounding = packing < largest ? packing : largest;
    layout.size = (running + rounding - 1) / rounding * rounding;
    return 0;
}

int32_t struct_create(ScriptRunner& runner, Args args, Variant& result) {
    result.set_int32(0);
    auto layout = std::make_shared<Layout>();
    if (int32_t error = parse_definition(args[0].text(), *layout)) {
        set_call_error(runner, error);
        return kBuiltinDone;
    }
    auto record = std::make_unique<StructureRecord>();
    if (argument_given(args, 1)) {
        record->data = reinterpret_cast<uint8_t*>(uintptr_t(args[1].to_handle()));
        if (!record->data) {
            set_call_error(runner, kNullAddress);
            return kBuiltinDone;
        }
    } else {
        // The trailing parentheses zero the block. The size is read here, before the layout is
        // moved into the record.
        record->owned.reset(new uint8_t[size_t(layout->size)]());
        record->data = record->owned.get();
    }
    record->layout = std::move(layout);
    result.set_foreign(VariantKind::Structure, record.release());
    return kBuiltinDone;
}

const StructureRecord* structure_of(const Variant& v) {
    return v.is(VariantKind::Structure) ? static_cast<const StructureRecord*>(v.foreign()) : nullptr;
}

// The element named or numbered by `which`, or null.
const StructElement* find_element(const Layout& layout, const Variant& which) {
    // Numbers count elements from 1 in definition order; align directives are not counted.
    if (which.is_number()) {
        int32_t number = which.to_int32();
        return number >= 1 && size_t(number) <= layout.elements.size() ? &layout.elements[size_t(number) - 1] : nullptr;
    }
    WString name = which.text();
    for (int32_t i = 0; i < name.length(); ++i) name.mutable_data()[i] = folded(name[i]);
    for (const StructElement& element : layout.elements)
        if (!element.name.empty() && element.name == name) return &element;
    return nullptr;
}

// The structure, element and position of an access; 0 or the error value. `index` < 0: none.
struct Access {
    const StructureRecord* record = nullptr;
    const StructElement* element = nullptr;
    uint8_t* at = nullptr;
    // False once an index is given, even 1: char[10] then yields one character instead of the
    // text.
    bool whole = true;
};

// Checks structure, element and index in that order, so the first failure decides the error value.
// The index position is a parameter because struct_set has the new value before it.
int32_t resolve(Args args, size_t indexArg, Access& access) {
    access.record = structure_of(args[0]);
    if (!access.record) return kNotStructure;
    access.element = find_element(*access.record->layout, args[1]);
    if (!access.element) return kNoElement;
    access.at = access.record->data + access.element->offset;
    if (!argument_given(args, indexArg)) return 0;
    int64_t index = args[indexArg].to_int64();
    if (index < 1) return kIndexBelowOne;
    // For int a[3] at offset 4, end is 16. Index 3 gives position 12, and 12 + 4 reaches 16, so it
    // fits; index 4 gives 16 and fails. An element without a count accepts index 1.
    int64_t position = access.element->offset + (index - 1) * access.element->size;
    if (position + access.element->size > access.element->end) return kIndexRange;
    access.at = access.record->data + position;
    access.whole = false;
    return 0;
}

void read_element(const Access& a, Variant& out) {
    const StructElement& e = *a.element;
    const int32_t count = (e.end - e.offset) / e.size;
    if (e.flags & (WISP_STYPE_ANSI | WISP_STYPE_WIDE)) {
        // A full array need not hold a terminator, so the scan is bounded by the count as well as
        // by a zero.
        const int32_t units = a.whole && (e.flags & WISP_STYPE_ARRAY) ? count : 1;
        WString text;
        if (e.flags & WISP_STYPE_WIDE) {
            const auto* w = reinterpret_cast<const char16_t*>(a.at);
            int32_t n = 0;
            while (n < units && w[n]) ++n;
            text = WString(w, n);
        } else {
            const auto* c = reinterpret_cast<const char*>(a.at);
            int32_t n = 0;
            while (n < units && c[n]) ++n;
            // The std::string copy adds the terminator ansi_text needs when the array is full.
            text = ansi_text(std::string(c, size_t(n)).c_str());
        }
        out.set_text(std::move(text));
    } else if ((e.flags & WISP_STYPE_BYTE) && (e.flags & WISP_STYPE_ARRAY) && a.whole) {
        out.set_binary(a.at, uint32_t(count));
    } else if (e.flags & WISP_STYPE_POINTER) {
        uint32_t v;
        // memcpy, here and below, because packing or a borrowed address can leave the value
        // unaligned.
        std::memcpy(&v, a.at, 4);
        out.set_handle(v);
    } else if (e.flags & WISP_STYPE_FLOAT) {
        if (e.size == 4) {
            float f;
            std::memcpy(&f, a.at, 4);
            out.set_double(f);
        } else {
            double d;
            std::memcpy(&d, a.at, 8);
            out.set_double(d);
        }
    } else {
        const bool isUnsigned = (e.flags & WISP_STYPE_UNSIGNED) != 0;
        int64_t v = 0;
        switch (e.size) {
        case 1: v = isUnsigned ? int64_t(a.at[0]) : int64_t(int8_t(a.at[0])); break;
        case 2: {
            uint16_t u;
            std::memcpy(&u, a.at, 2);
            v = isUnsigned ? int64_t(u) : int64_t(int16_t(u));
            break;
        }
        case 4: {
            uint32_t u;
            std::memcpy(&u, a.at, 4);
            v = isUnsigned ? int64_t(u) : int64_t(int32_t(u));
            break;
        }
        default: std::memcpy(&v, a.at, 8); break;
        }
        // Types of 4 bytes give a 64-bit value too, so a uint of 4294967295 stays positive.
        if (e.size <= 2) out.set_int32(int32_t(v));
        else out.set_int64(v);
    }
}

void write_element(const Access& a, const Variant& value) {
    const StructElement& e = *a.element;
    const int32_t count = (e.end - e.offset) / e.size;
    if ((e.flags & (WISP_STYPE_ANSI | WISP_STYPE_WIDE)) && a.whole && (e.flags & WISP_STYPE_ARRAY)) {
        const WString& text = value.text();
        if (e.flags & WISP_STYPE_WIDE) {
            // Copies the terminator if it fits. In wchar[4], "abcdef" stores abcd with no
            // terminator, and "ab" stores three units and leaves the fourth unchanged.
            int32_t n = text.length() + 1 <= count ? text.length() + 1 : count;
            std::memcpy(a.at, text.c_str(), size_t(n) * 2);
        } else {
            std::vector<char> ansi(size_t(text.length()) * 2 + 2, 0);
            int n = WideCharToMultiByte(CP_ACP, 0, win32::wide(text), text.length(), ansi.data(), int(ansi.size()) - 1,
                                        nullptr, nullptr);
            n = n > 0 ? n + 1 : 1;  // with the terminator
            std::memcpy(a.at, ansi.data(), size_t(n <= count ? n : count));
        }
    } else if (e.flags & (WISP_STYPE_ANSI | WISP_STYPE_WIDE)) {
        uint32_t code = value.is_number() ? uint32_t(value.to_int32()) : uint32_t(value.text()[0]);
        if (!value.is_number() && (e.flags & WISP_STYPE_ANSI)) {
            char c = 0;
            char16_t unit = char16_t(code);
            WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(&unit), 1, &c, 1, nullptr, nullptr);
            code = uint8_t(c);
        }
        std::memcpy(a.at, &code, size_t(e.size));
    } else if ((e.flags & WISP_STYPE_BYTE) && (e.flags & WISP_STYPE_ARRAY) && a.whole) {
        // make_binary changes the Variant it is called on, so it works on a copy. Shorter data
        // leaves the rest of the array unchanged and longer data is cut.
        Variant bytes(value);
        bytes.make_binary();
        uint32_t n = bytes.byte_length();
        std::memcpy(a.at, bytes.binary_bytes(), n < uint32_t(count) ? n : uint32_t(count));
    } else if (e.flags & WISP_STYPE_POINTER) {
        uint32_t v = value.to_handle();
        std::memcpy(a.at, &v, 4);
    } else if (e.flags & WISP_STYPE_FLOAT) {
        if (e.size == 4) {
            float f = float(value.to_double());
            std::memcpy(a.at, &f, 4);
        } else {
            double d = value.to_double();
            std::memcpy(a.at, &d, 8);
        }
    } else {
        int64_t v = value.to_int64();
        // Copies the low-order bytes on little-endian x86, so higher bits drop out: 300 written to
        // a byte stores 44.
        std::memcpy(a.at, &v, size_t(e.size));
    }
}

int32_t access_failed(ScriptRunner& runner, Variant& result, int32_t error) {
    set_call_error(runner, error);
    result.set_int32(0);
    return kBuiltinDone;
}

int32_t struct_get(ScriptRunner& runner, Args args, Variant& result) {
    Access access;
    if (int32_t error = resolve(args, 2, access)) return access_failed(runner, result, error);
    read_element(access, result);
    return kBuiltinDone;
}

int32_t struct_set(ScriptRunner& runner, Args args, Variant& result) {
    Access access;
    if (int32_t error = resolve(args, 3, access)) return access_failed(runner, result, error);
    write_element(access, args[2]);
    // Returns what the memory now holds, after cutting or rounding, instead of the argument.
    read_element(access, result);
    return kBuiltinDone;
}

int32_t struct_address(ScriptRunner& runner, Args args, Variant& result) {
    const StructureRecord* record = structure_of(args[0]);
    if (!record) return access_failed(runner, result, kNotStructure);
    uint8_t* at = record->data;
    if (argument_given(args, 1)) {
        const StructElement* element = find_element(*record->layout, args[1]);
        if (!element) return access_failed(runner, result, kNoElement);
        at += element->offset;
    }
    // For an owned block the address is good only while a copy of the structure lives.
    result.set_handle(uint32_t(reinterpret_cast<uintptr_t>(at)));
    return kBuiltinDone;
}

int32_t struct_size(ScriptRunner& runner, Args args, Variant& result) {
    const StructureRecord* record = structure_of(args[0]);
    if (!record) return access_failed(runner, result, kNotStructure);
    result.set_int32(record->layout->size);
    return kBuiltinDone;
}

}  // namespace

const BuiltinBinding kStructureBindings[kStructureBindingCount] = {
    {BuiltinRole::struct_create, struct_create},
    {BuiltinRole::struct_get, struct_get},
    {BuiltinRole::struct_set, struct_set},
    {BuiltinRole::struct_address, struct_address},
    {BuiltinRole::struct_size, struct_size},
};

void install_structure_kind() {
    install_foreign_kind(VariantKind::Structure, ForeignKindOps{&copy_structure, &release_structure, &structure_bytes});
}

}  // namespace wisp
