// The option table built from builtins/table/option_list.h, and the descriptor interpreter.
#include "builtins/options/option_table.h"

#include <iterator>
#include <type_traits>

#include "builtins/table/option_list.h"
#include "builtins/table/spelling_table.h"
#include "frontend/keywords.h"
#include "platform/platform.h"

namespace wisp {

namespace {

// The type letter of a descriptor (after its default).
constexpr char type_letter(const char* d) {
    // Steps over the default exactly as parse_descriptor does, so both must change together: in
    // `d10r0,20` the default 10 is skipped and the letter is `r`.
    if (*d == 'd') {
        ++d;
        if (*d == '-') ++d;
        while (*d >= '0' && *d <= '9') ++d;
    } else if (*d == 'D') {
        d += 2;
        while (*d && *d != '"') ++d;
        // Passes the closing quote; a text without one leaves d on the terminator, and the letter
        // is then 0.
        if (*d) ++d;
    }
    return *d;
}

// Whether a field of type T can hold the values of a descriptor.
template <typename T>
constexpr bool field_fits(const char* descriptor) {
    // apply_entry casts the field's address from void* by this letter alone, so these pairs must
    // match its casts. `#` admits two types because the special entries differ: number 1 works on
    // a bool, 2 and 3 on an int32_t.
    switch (type_letter(descriptor)) {
        case 'b': return std::is_same_v<T, bool>;
        case 'i': case 'm': case 'r': return std::is_same_v<T, int32_t>;
        case 'c': return std::is_same_v<T, char16_t>;
        case 'S': return std::is_same_v<T, WString>;
        case '#': return std::is_same_v<T, bool> || std::is_same_v<T, int32_t>;
        default: return false;
    }
}

// Expands to one compile-time check per row; a mismatch stops the build with the row's role in the
// message.
#define WISP_OPTION_CHECK(role, spelling, field, descriptor) \
    static_assert(field_fits<decltype(RunOptions::field)>(descriptor), #role ": field type and descriptor differ");
WISP_OPTIONS(WISP_OPTION_CHECK)
#undef WISP_OPTION_CHECK

constexpr OptionEntry kOptions[] = {
#define WISP_OPTION_ENTRY(role, spelling, field, descriptor) \
    {spelling, #role, [](RunOptions& o) -> void* { return &o.field; }, descriptor},
    WISP_OPTIONS(WISP_OPTION_ENTRY)
#undef WISP_OPTION_ENTRY
};

// Strictly ascending order: an equal neighbour fails too. The binary search in find_option depends
// on it.
constexpr bool sorted_and_unique() {
    for (size_t i = 1; i < std::size(kOptions); ++i)
        if (spelling::compare_upper(kOptions[i - 1].spelling, kOptions[i].spelling) >= 0) return false;
    return true;
}
// Adding or removing a row means changing this count as well.
static_assert(std::size(kOptions) == 31);
static_assert(sorted_and_unique(), "option_list.h rows must be sorted by upper-case spelling");

// A descriptor read left to right.
struct Descriptor {
    // Tells a default of 0 from no default at all, which decides whether an out-of-range value is
    // replaced or refused.
    bool hasNumber = false;
    bool hasText = false;
    int32_t number = 0;
    WString text;
    char kind = 0;
    // Bounds, both inclusive, filled in only for the kinds `m` and `r`.
    int32_t min = 0, max = 0;
    int32_t special = 0;
    // Points into the descriptor string, not to a copy.
    const char* alias = nullptr;  // the next option of the chain
};

// Leaves d on the first character that is no digit, so the caller can go on from there; with no
// digits the number is 0. The sum is 64 bits wide so that -2147483648 can be read before it is
// negated.
int32_t read_number(const char*& d) {
    bool negative = *d == '-';
    if (negative) ++d;
    int64_t n = 0;
    while (*d >= '0' && *d <= '9') n = n * 10 + (*d++ - '0');
    return int32_t(negative ? -n : n);
}

// For example, `d10r0,20*NEXT` gives number 10, kind `r`, min 0, max 20 and alias `NEXT`. Without
// a default, number stays 0, and that is what the default keyword then selects.
Descriptor parse_descriptor(const char* d) {
    Descriptor out;
    if (*d == 'd') {
        ++d;
        out.hasNumber = true;
        out.number = read_number(d);
    } else if (*d == 'D') {
        d += 2;  // D and the opening quote
        const char* start = d;
        while (*d && *d != '"') ++d;
        out.hasText = true;
        out.text = from_ascii(std::string_view(start, size_t(d - start)));
        if (*d) ++d;
    }
    // An exhausted descriptor gives kind 0, which apply_entry refuses.
    out.kind = *d ? *d++ : 0;
    if (out.kind == 'm' || out.kind == 'r') {
        out.min = read_number(d);
        // `m`, and `r` without a comma, have a lower bound only.
        out.max = INT32_MAX;
        if (out.kind == 'r' && *d == ',') out.max = read_number(++d);
    } else if (out.kind == '#') {
        out.special = read_number(d);
    }
    if (*d == '*') out.alias = d + 1;
    return out;
}

bool is_default_keyword(const Variant& v) {
    const KeywordValue* k = v.keyword();
    return k && k->keyword == KW_DEFAULT;
}

// One request on one entry: read, and set when `setting`.
struct Request {
    bool setting;
    bool useDefault;  // the value is the default keyword
    int32_t n;        // the value's integer (0 for the default keyword)
    const Variant* value;
};

// The special entries; `field` is the option's RunOptions member.
bool apply_special(const Descriptor& d, void* field, const Request& r, Variant& result) {
    // Each case stores the old value in the result before it touches the field.
    switch (d.special) {
        case 1: {  // tray icon hidden: the tray reads the flag and shows or removes its icon
            bool& hidden = *static_cast<bool*>(field);
            result.set_int32(hidden ? 1 : 0);
            if (r.setting) hidden = (r.useDefault ? d.number : r.n) != 0;
            return true;
        }
        case 2: {  // tray menu behaviour bits 0 to 3
            int32_t& bits = *static_cast<int32_t*>(field);
            result.set_int32(bits);
            // The default keyword changes nothing here. Higher bits are dropped: 21 is stored as
            // 5.
            if (r.setting && !r.useDefault) bits = r.n & 0xF;
            return true;
        }
        case 3: {  // title match mode: +-1 to +-4
            int32_t& mode = *static_cast<int32_t*>(field);
            result.set_int32(mode);
            if (!r.setting) return true;
            // 64 bits wide, so that negating the smallest int32_t does not overflow.
            int64_t n = r.useDefault ? d.number : r.n;
            int64_t magnitude = n < 0 ? -n : n;
            if (magnitude < 1 || magnitude > 4) return false;
            mode = int32_t(n);
            return true;
        }
        default:
            return false;
    }
}

bool apply_entry(const Descriptor& d, void* field, const Request& r, Variant& result) {
    switch (d.kind) {
        case 'b': {
            bool& flag = *static_cast<bool*>(field);
            result.set_int32(flag ? 1 : 0);
            if (r.setting) flag = (r.useDefault ? d.number : r.n) != 0;
            return true;
        }
        case 'i':
        case 'm':
        case 'r': {
            int32_t& number = *static_cast<int32_t*>(field);
            result.set_int32(number);
            if (!r.setting) return true;
            // The default keyword skips the range check, and kind `i` has no range to check.
            if (r.useDefault || d.kind == 'i') {
                number = r.useDefault ? d.number : r.n;
            } else if (r.n < d.min || r.n > d.max) {
                // An out-of-range value falls back to the default if there is one: 25 under
                // `d10r0,20` stores 10, while under `r0,20` it is refused.
                if (!d.hasNumber) return false;
                number = d.number;
            } else {
                number = r.n;
            }
            return true;
        }
        case 'c': {
            char16_t& unit = *static_cast<char16_t*>(field);
            result.set_text(&unit, 1);
            if (r.setting) unit = r.useDefault ? char16_t(d.number) : r.value->text()[0];
            return true;
        }
        case 'S': {
            WString& text = *static_cast<WString*>(field);
            result.set_text(text);
            // A given value comes first, then the text default, then the numeric default converted
            // to text.
            if (r.setting) text = !r.useDefault ? r.value->text() : d.hasText ? d.text : Variant::from_int32(d.number).text();
            return true;
        }
        // Has no field and leaves the result as it is; its use is to lead on to an alias.
        case 'v':
            return true;
        case '#':
            return apply_special(d, field, r, result);
        default:
            return false;
    }
}

}  // namespace

std::span<const OptionEntry> option_table() { return kOptions; }

int32_t find_option(std::span<const OptionEntry> table, const WString& name) {
    WString upper = platform::upper_cased(name);
    std::string ascii;
    for (int32_t i = 0; i < upper.length(); ++i) {
        // A zero unit is refused as well, since the comparison of C strings below would stop there
        // and match a shorter name.
        if (upper[i] == 0 || upper[i] > 0x7F) return -1;  // every spelling is ASCII
        ascii += char(upper[i]);
    }
    size_t low = 0, high = table.size();
    // If the name is in the table, its index lies in [low, high).
    while (low < high) {
        size_t mid = (low + high) / 2;
        int c = spelling::compare_upper(table[mid].spelling, ascii.c_str());
        if (c == 0) return int32_t(mid);
        if (c < 0) low = mid + 1;
        else high = mid;
    }
    return -1;
}

bool option_access(std::span<const OptionEntry> table, RunOptions& options, const Variant& name,
                   const Variant* value, Variant& result) {
    result.set_int32(0);
    if (!name.is_string() || name.text()[0] == u'*') return false;
    Request r{value != nullptr, value && is_default_keyword(*value), 0, value};
    // Converted once, so every entry of an alias chain receives the same integer.
    if (r.setting && !r.useDefault) r.n = value->to_int32();
    WString current = name.text();
    // A chain visits each entry at most once; a longer one comes back on itself.
    for (size_t step = 0; step < table.size(); ++step) {
        int32_t index = find_option(table, current);
        if (index < 0) return false;
        const OptionEntry& entry = table[size_t(index)];
        Descriptor d = parse_descriptor(entry.descriptor);
        // Only a `v` entry may lack a field; the other kinds would dereference null.
        if (!entry.field && d.kind != 'v') return false;
        // Each step overwrites the result, so the value reported is that of the last entry with a
        // field.
        if (!apply_entry(d, entry.field ? entry.field(options) : nullptr, r, result)) return false;
        if (!d.alias) return true;
        current = from_ascii(d.alias);
    }
    return false;
}

}  // namespace wisp
