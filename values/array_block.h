// ArrayBlock: the element store of Array values (up to 64 dimensions), shared copy-on-write.
//
// One allocation holds the share count, the sizes and `total` element slots in
// row-major order (the last subscript varies fastest). The slots start as zero
// bytes and an element is constructed the first time it is selected, holding
// the empty String; so a large array that is sparsely used costs its zeroed
// slots only, which the system maps lazily. Array Variants point at the block;
// copying one adds a share, and the first write through a shared Variant gives
// that Variant a private deep copy (unshare).
//
// Failures are reported as an ArrayStatus for the caller to turn into the
// statement's error; nothing here raises errors itself.
#pragma once

#include <cstdint>
#include <new>
#include <span>

#include "values/variant.h"

namespace wisp {

constexpr int32_t kMaxArrayDimensions = 64;
constexpr int32_t kMaxArrayElements = 0x1000000;

enum class ArrayStatus {
    Ok,
    BadSize,            // a size below 1
    TooManyDimensions,  // more than 64 sizes
    TooManyElements,    // the product of the sizes exceeds 16,777,216
    NotArray,           // the Variant holds no Array
};

class ArrayBlock {
public:
    // A new block with one share and every element uncreated; sizes must pass check_array_sizes
    // (a total past kMaxArrayElements throws std::bad_alloc).
    static ArrayBlock* create(std::span<const int32_t> sizes);
    // Adds a share.
    ArrayBlock* retain() { ++shared_; return this; }
    // Drops a share; the last one destroys the created elements and the block, unless it is
    // pinned: then the last unpin does. Nested arrays that die with it are destroyed from a
    // work list, not recursively, so any depth of nesting frees in one machine frame.
    static void release(ArrayBlock* b);
    // Pins keep the memory of the elements alive without counting as shares (no copy on
    // write), for holders of a pointer to one element.
    ArrayBlock* pin() { ++pins_; return this; }
    static void unpin(ArrayBlock* b);
    // A private block with deep copies of the created elements.
    ArrayBlock* clone() const;

    int32_t dimension_count() const { return dims_; }
    int32_t total() const { return total_; }
    int32_t share_count() const { return shared_; }
    // Size of dimension k (0-based); 0 outside the dimensions.
    int32_t size(int32_t k) const { return k >= 0 && k < dims_ ? sizes()[k] : 0; }
    std::span<const int32_t> sizes_span() const { return {sizes(), size_t(dims_)}; }
    // Flat row-major index of the subscripts; -1 when their count or a value is out of range.
    int32_t flat_index(std::span<const int32_t> subscripts) const;
    bool is_created(int32_t i) const { return !Variant::slot_is_blank(slot(i)); }
    // The element at a flat index (0 <= i < total), created as the empty String on first use.
    // The caller unshares first when it means to write.
    Variant& element(int32_t i) {
        unsigned char* s = slot(i);
        if (Variant::slot_is_blank(s)) (new (s) Variant())->set_text(WString());
        return *std::launder(reinterpret_cast<Variant*>(s));
    }
    // An element known to be created (is_created(i)), for reading.
    const Variant& created_element(int32_t i) const { return *std::launder(reinterpret_cast<const Variant*>(slot(i))); }
    // The element at a flat index for a store that replaces its value (a move, which cannot fail):
    // one never created is made as Int32 0, not as a text. The caller unshares first.
    Variant& element_to_replace(int32_t i) {
        unsigned char* s = slot(i);
        if (Variant::slot_is_blank(s)) return *new (s) Variant();
        return *std::launder(reinterpret_cast<Variant*>(s));
    }
    // Whether a Variant at this address is one of the element slots.
    bool holds_slot(const void* p) const {
        auto* b = static_cast<const unsigned char*>(p);
        return b >= slot(0) && b < slot(total_);
    }

private:
    ArrayBlock() = default;
    int32_t shared_ = 1;
    int32_t pins_ = 0;
    int32_t dims_ = 0;
    int32_t total_ = 0;
    int32_t elements_offset_ = 0;  // bytes from the block to slot 0
    ArrayBlock* next_dead_ = nullptr;  // the work list of destroy()

    int32_t* sizes() { return reinterpret_cast<int32_t*>(this + 1); }
    const int32_t* sizes() const { return reinterpret_cast<const int32_t*>(this + 1); }
    unsigned char* slot(int32_t i) {
        return reinterpret_cast<unsigned char*>(this) + elements_offset_ + size_t(i) * sizeof(Variant);
    }
    const unsigned char* slot(int32_t i) const {
        return reinterpret_cast<const unsigned char*>(this) + elements_offset_ + size_t(i) * sizeof(Variant);
    }
    static ArrayBlock* allocate(std::span<const int32_t> sizes, int32_t total);
    void destroy();
};

// A pin held for as long as this object lives (moves with it).
class ArrayPin {
public:
    ArrayPin() = default;
    explicit ArrayPin(ArrayBlock* block) : block_(block ? block->pin() : nullptr) {}
    ArrayPin(ArrayPin&& o) noexcept : block_(o.block_) { o.block_ = nullptr; }
    ArrayPin& operator=(ArrayPin&& o) noexcept {
        if (this != &o) {
            ArrayBlock::unpin(block_);
            block_ = o.block_;
            o.block_ = nullptr;
        }
        return *this;
    }
    ~ArrayPin() { ArrayBlock::unpin(block_); }

private:
    ArrayBlock* block_ = nullptr;
};

// Built-ins that gather the elements of a result call this before adding one: past
// kMaxArrayElements it throws std::bad_alloc, which ends the script with error 7000.
void check_element_count(int64_t count);

// Checks a list of declared sizes against the limits.
ArrayStatus check_array_sizes(std::span<const int32_t> sizes);

// Makes `v` a new array of the given sizes, every element uncreated (reads as "").
// On failure `v` is unchanged.
ArrayStatus array_create(Variant& v, std::span<const int32_t> sizes);
// Makes `v` a new array of the given sizes carrying over, when `v` is an array with the
// same number of dimensions (at least one), every created element whose subscripts are
// valid in both. Any other value of `v` is replaced by the new empty array.
// On failure `v` is unchanged.
ArrayStatus array_resize(Variant& v, std::span<const int32_t> sizes);

// The element the subscripts select, or null when `v` is no array, the count of
// subscripts differs from the dimensions or one is out of range. For writing
// (`for_reading` false) a shared store is unshared first.
Variant* array_element(Variant& v, std::span<const int32_t> subscripts, bool for_reading);
// The element at a flat row-major index (0 <= i < total), or null.
Variant* array_element_at(Variant& v, int32_t index, bool for_reading);
// Gives `v` a private store when it shares one (before writes through other paths).
void array_unshare(Variant& v);

// k = 0: the number of dimensions; 1 <= k <= dimensions: size of dimension k; else 0.
int32_t array_dimension(const Variant& v, int32_t k);

}  // namespace wisp
