// WString (UTF-16) and ByteString (8-bit): texts with shared, reference-counted buffers.
//
// Representation: one heap block (base/block_pool.h) holds a header (reference count, length,
// capacity) followed by the code units and a terminating 0. A string with no
// block is the empty text; it reads as a static terminator and allocates
// nothing. One-unit ASCII texts share static blocks (of_unit). Copies share the block and bump the count. Every change in place
// first detaches a shared block (copy on first change); a block whose count
// is 1 is changed in place and grows geometrically, so appending to a text
// that nothing else shares is amortised O(1).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/block_pool.h"

namespace wisp {

namespace detail {
// The largest block, in code units with the terminator; a text that needs more is an
// allocation failure (std::bad_alloc), never a wrapped size.
constexpr int64_t kMaxCapacity = 0x7FFFFFF0;

// Capacity for n code units, terminator included: 8 for nothing, else n rounded up to 8.
inline int32_t round_capacity(int64_t n) {
    if (n > kMaxCapacity) throw std::bad_alloc();
    return n <= 0 ? 8 : int32_t((n + 7) & ~int64_t(7));
}

// Copies n bytes that may overlap (as memmove), up to 64 of them without a library call: such
// a call costs more than the copy, most under some hosts.
void move_bytes(void* to, const void* from, size_t n);

// Growth for appends that need n code units (terminator included).
inline int32_t grown_capacity(int64_t n) {
    int64_t c;
    if (n < 16834) c = n * 2;
    else if (n < 33554432) c = n + n / 2;
    else if (n < 134217728) c = n + n / 4;
    else c = n + n / 8;
    if (c > kMaxCapacity) c = n > kMaxCapacity ? n : kMaxCapacity;
    return round_capacity(c);
}
}  // namespace detail

template <typename Char, int32_t EmptyCapacity>
class BasicString {
public:
    using View = std::basic_string_view<Char>;
    static constexpr int32_t npos = -1;

    BasicString() = default;
    BasicString(const Char* s) { assign_units(s, s ? int32_t(std::char_traits<Char>::length(s)) : 0); }
    BasicString(const Char* s, int32_t n) { assign_units(s, n); }
    explicit BasicString(View v) { assign_units(v.data(), int32_t(v.size())); }
    BasicString(const BasicString& o) : h_(o.h_) { if (h_) ++h_->refs; }
    BasicString(BasicString&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    ~BasicString() { release(); }

    BasicString& operator=(const BasicString& o) {
        if (h_ == o.h_) return *this;
        if (o.h_) ++o.h_->refs;  // share the source's block
        release();
        h_ = o.h_;
        return *this;
    }
    BasicString& operator=(BasicString&& o) noexcept {
        if (this != &o) { release(); h_ = std::exchange(o.h_, nullptr); }
        return *this;
    }
    BasicString& operator=(const Char* s) {
        assign_units(s, s ? int32_t(std::char_traits<Char>::length(s)) : 0);
        return *this;
    }

    int32_t length() const { return h_ ? h_->length : 0; }
    bool empty() const { return length() == 0; }
    int32_t capacity() const { return h_ ? h_->capacity : EmptyCapacity; }
    int32_t share_count() const { return h_ ? h_->refs : 0; }
    const Char* c_str() const { return h_ ? data_ptr() : &kEmpty; }
    const Char* begin() const { return c_str(); }
    const Char* end() const { return c_str() + length(); }
    View view() const { return View(c_str(), size_t(length())); }
    // Code unit at i; 0 at or past the end.
    Char at(int32_t i) const { return (i >= 0 && i < length()) ? data_ptr()[i] : Char(0); }
    Char operator[](int32_t i) const { return at(i); }
    Char back() const { return length() ? data_ptr()[length() - 1] : Char(0); }

    // Writable pointer to the units (detaches first); index clamped to the terminator.
    Char* mutable_data(int32_t i = 0) {
        detach(length() + 1);
        if (i < 0) i = 0;
        if (i > length()) i = length();
        return data_ptr() + i;
    }

    // A text of n units for the caller to fill in (through mutable_data()).
    static BasicString of_length(int32_t n) {
        BasicString s;
        if (n <= 0) return s;
        s.h_ = allocate(detail::round_capacity(int64_t(n) + 1));
        s.h_->length = n;
        s.data_ptr()[n] = 0;
        return s;
    }

    // The one-unit text c; an ASCII unit shares a static block (no allocation).
    static BasicString of_unit(Char c) {
        if (std::make_unsigned_t<Char>(c) >= kUnitBlocks) return BasicString(&c, 1);
        BasicString s;
        s.h_ = &unitBlocks_[std::make_unsigned_t<Char>(c)].header;
        ++s.h_->refs;
        return s;
    }

    void clear() {
        if (!h_) return;
        if (h_->refs == 1) { h_->length = 0; data_ptr()[0] = 0; }
        else release();
    }
    void reserve(int32_t units) {
        if (units > capacity() - 1 || !h_ || h_->refs > 1) detach(units + 1 > length() + 1 ? units + 1 : length() + 1);
    }
    // Sets the length; new units are 0.
    void resize(int32_t n) {
        if (n < 0) n = 0;
        int32_t old = length();
        if (n > old) { ensure_room(n + 1); std::memset(data_ptr() + old, 0, size_t(n - old) * sizeof(Char)); }
        else if (n == old) return;
        else detach(old + 1);
        h_->length = n;
        data_ptr()[n] = 0;
    }

    BasicString& append(const Char* s, int32_t n) {
        if (n <= 0) return *this;
        if (h_ && s >= data_ptr() && s < data_ptr() + h_->capacity) {  // appending from itself
            BasicString copy(s, n);
            return append(copy.c_str(), n);
        }
        int32_t old = length();
        ensure_room(int64_t(old) + n + 1);
        detail::move_bytes(data_ptr() + old, s, size_t(n) * sizeof(Char));
        h_->length = old + n;
        data_ptr()[old + n] = 0;
        return *this;
    }
    BasicString& append(const BasicString& o) { return append(o.c_str(), o.length()); }
    BasicString& append(View v) { return append(v.data(), int32_t(v.size())); }
    BasicString& append(const Char* s) { return append(s, int32_t(std::char_traits<Char>::length(s))); }
    BasicString& push_back(Char c) { return append(&c, 1); }
    BasicString& operator+=(const BasicString& o) { return append(o); }
    BasicString& operator+=(Char c) { return push_back(c); }

    BasicString& insert(int32_t pos, const Char* s, int32_t n) {
        if (pos < 0) pos = 0;
        if (pos >= length()) return append(s, n);
        if (n <= 0) return *this;
        BasicString tail(c_str() + pos, length() - pos);
        BasicString piece(s, n);
        resize(pos);
        return append(piece).append(tail);
    }
    // Erases n units from pos; n == npos or past the end erases to the end.
    BasicString& erase(int32_t pos, int32_t n = npos) {
        int32_t len = length();
        if (pos < 0 || pos >= len) return *this;
        if (n == npos || n >= len - pos) n = len - pos;
        if (n <= 0) return *this;
        Char* d = mutable_data();
        std::memmove(d + pos, d + pos + n, size_t(len - pos - n + 1) * sizeof(Char));
        h_->length = len - n;
        return *this;
    }
    BasicString substr(int32_t pos, int32_t n = npos) const {
        int32_t len = length();
        if (pos < 0) pos = 0;
        if (pos >= len) return BasicString();
        if (n == npos || n > len - pos) n = len - pos;
        if (pos == 0 && n == len) return *this;
        if (n == 1) return of_unit(c_str()[pos]);
        return BasicString(c_str() + pos, n);
    }

    friend bool operator==(const BasicString& a, const BasicString& b) {
        return a.h_ == b.h_ || a.view() == b.view();
    }
    friend bool operator==(const BasicString& a, const Char* b) { return a.view() == View(b); }
    friend bool operator<(const BasicString& a, const BasicString& b) { return a.view() < b.view(); }
    friend BasicString operator+(BasicString a, const BasicString& b) { a.append(b); return a; }
    friend BasicString operator+(BasicString a, const Char* b) { a.append(b); return a; }

private:
    struct Header {
        int32_t refs;
        int32_t length;
        int32_t capacity;  // units, terminator included
    };
    static constexpr Char kEmpty = 0;
    Header* h_ = nullptr;

    // The one-unit texts of the units below kUnitBlocks: static blocks whose count starts so
    // high that it never reaches 0, so they are never given back and never changed in place.
    static constexpr int32_t kUnitBlocks = 128;
    struct UnitBlock {
        Header header;
        Char units[2];
    };
    static constexpr std::array<UnitBlock, kUnitBlocks> unit_blocks() {
        std::array<UnitBlock, kUnitBlocks> blocks{};
        for (int32_t c = 0; c < kUnitBlocks; ++c) blocks[size_t(c)] = {{1 << 30, 1, 2}, {Char(c), 0}};
        return blocks;
    }
    static inline std::array<UnitBlock, kUnitBlocks> unitBlocks_ = unit_blocks();

    Char* data_ptr() const { return reinterpret_cast<Char*>(h_ + 1); }

    static size_t block_bytes(int32_t capacity) { return sizeof(Header) + size_t(capacity) * sizeof(Char); }
    static Header* allocate(int32_t capacity) {
        Header* h = static_cast<Header*>(pool_allocate(block_bytes(capacity)));
        h->refs = 1;
        h->length = 0;
        h->capacity = capacity;
        return h;
    }
    void release() {
        if (h_ && --h_->refs == 0) pool_release(h_, block_bytes(h_->capacity));
        h_ = nullptr;
    }
    // Makes the block private with room for `units` (terminator included).
    void detach(int64_t units) {
        if (h_ && h_->refs == 1 && h_->capacity >= units) return;
        int32_t cap = detail::round_capacity(units);
        Header* n = allocate(cap);
        int32_t len = length();
        if (len) detail::move_bytes(reinterpret_cast<Char*>(n + 1), data_ptr(), size_t(len) * sizeof(Char));
        n->length = len;
        reinterpret_cast<Char*>(n + 1)[len] = 0;
        release();
        h_ = n;
    }
    // Room for an append needing `units` (terminator included), growing geometrically.
    void ensure_room(int64_t units) {
        if (h_ && h_->refs == 1 && h_->capacity >= units) return;
        if (h_ && h_->refs == 1) detach(detail::grown_capacity(units));
        else detach(units);
    }
    void assign_units(const Char* s, int32_t n) {
        if (n <= 0) { clear(); return; }
        if (!h_ || h_->refs > 1 || h_->capacity < n + 1) {
            release();
            h_ = allocate(detail::round_capacity(int64_t(n) + 1));
        }
        detail::move_bytes(data_ptr(), s, size_t(n) * sizeof(Char));
        h_->length = n;
        data_ptr()[n] = 0;
    }
};

using WString = BasicString<char16_t, 8>;
using ByteString = BasicString<char, 16>;

// Conversions at the edges (console, host file names, tests).
WString from_utf8(std::string_view bytes);
std::string to_utf8(const char16_t* s, size_t n);
inline std::string to_utf8(const WString& s) { return to_utf8(s.c_str(), size_t(s.length())); }
WString from_ascii(std::string_view ascii);

inline bool is_ascii_blank(char16_t c) { return c == u' ' || c == u'\t'; }
inline bool is_ascii_space(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Case mapping of the leading ASCII units in place (a-z to A-Z, or back); returns where the
// first unit above 0x7F stands (n when there is none). The system maps ASCII the same way.
int32_t ascii_case_prefix(char16_t* s, int32_t n, bool upper);
// The same mapping while copying n units from `from` to `to` (which may be `from`): the units
// from the returned position on are copied unmapped.
int32_t ascii_case_copy(const char16_t* from, char16_t* to, int32_t n, bool upper);

// Position of the first unit c in s[0, n), or -1.
int32_t find_unit(const char16_t* s, int32_t n, char16_t c);
// Position of the first occurrence of the m units at `search` (m >= 1) in s[0, n), or -1.
int32_t find_units(const char16_t* s, int32_t n, const char16_t* search, int32_t m);
// Stores the positions of up to `max` units c in s[0, n), in order, in `out`; returns how many.
int32_t find_unit_positions(const char16_t* s, int32_t n, char16_t c, int32_t* out, int32_t max);

}  // namespace wisp
