// ArrayBlock: creation within the limits, element selection, unsharing and resizing.
#include "values/array_block.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "base/block_pool.h"

namespace wisp {

namespace {
// Array blocks are built, indexed, resized and torn down here. A block is one allocation of
// header, sizes and element slots, and a slot whose bytes are blank counts as uncreated, which
// cloning and resizing preserve. The functions that take a Variant check sizes and finish the new
// block before storing it, so a failure leaves the old value in place. Element access goes through
// select, which unshares before a write. Dropping the last share or the last pin leads to destroy,
// whichever comes second.
Variant* as_variant(unsigned char* slot) { return std::launder(reinterpret_cast<Variant*>(slot)); }
const Variant* as_variant(const unsigned char* slot) { return std::launder(reinterpret_cast<const Variant*>(slot)); }
}  // namespace

ArrayStatus check_array_sizes(std::span<const int32_t> sizes) {
    if (sizes.size() > size_t(kMaxArrayDimensions)) return ArrayStatus::TooManyDimensions;
    int64_t total = 1;
    for (int32_t s : sizes) {
        if (s < 1) return ArrayStatus::BadSize;
        total *= s;  // both factors are at most 2^31 and total at most 2^24: no wrap
        if (total > kMaxArrayElements) return ArrayStatus::TooManyElements;
    }
    return ArrayStatus::Ok;
}

ArrayBlock* ArrayBlock::allocate(std::span<const int32_t> sizes, int32_t total) {
    size_t header = sizeof(ArrayBlock) + sizes.size() * sizeof(int32_t);
    size_t align = alignof(Variant);
    // Rounds up so that slot 0 is aligned for a Variant: with an alignment of 8, a header of 44
    // becomes (44 + 7) / 8 * 8 = 48.
    header = (header + align - 1) / align * align;
    // Zeroed slots read as not yet created. Small blocks come from the pool; large ones are
    // mapped lazily by the system.
    size_t bytes = header + size_t(total) * sizeof(Variant);
    void* p;
    if (bytes <= kLargestPooled) {
        p = pool_allocate(bytes);
        std::memset(p, 0, bytes);
    } else if (!(p = std::calloc(1, bytes))) {
        throw std::bad_alloc();
    }
    ArrayBlock* b = new (p) ArrayBlock();
    b->dims_ = int32_t(sizes.size());
    b->total_ = total;
    b->elements_offset_ = int32_t(header);
    for (size_t k = 0; k < sizes.size(); ++k) b->sizes()[k] = sizes[k];
    return b;
}

void check_element_count(int64_t count) {
    if (count > kMaxArrayElements) throw std::bad_alloc();
}

ArrayBlock* ArrayBlock::create(std::span<const int32_t> sizes) {
    // No sizes gives a block with 0 slots. The product is checked after each factor, so it cannot
    // grow far enough to wrap before the throw.
    int64_t total = sizes.empty() ? 0 : 1;
    for (int32_t s : sizes) {
        total *= s;
        check_element_count(total);
    }
    return allocate(sizes, int32_t(total));
}

void ArrayBlock::release(ArrayBlock* b) {
    // The share is dropped before the pins are looked at, so a pinned block can stay on with 0
    // shares until unpin finds both counts at 0.
    if (!b || --b->shared_ > 0 || b->pins_ > 0) return;
    b->destroy();
}

void ArrayBlock::unpin(ArrayBlock* b) {
    if (!b || --b->pins_ > 0 || b->shared_ > 0) return;
    b->destroy();
}

void ArrayBlock::destroy() {
    // A dead block's header links it into the list of blocks still to destroy; an element
    // holding the last share of an array hands that array to the list instead of releasing it.
    ArrayBlock* dead = this;
    while (dead) {
        ArrayBlock* b = dead;
        // The link is read before the loop below pushes inner blocks onto the list and before this
        // block is freed.
        dead = b->next_dead_;
        for (int32_t i = 0; i < b->total_; ++i) {
            if (!b->is_created(i)) continue;
            Variant* v = as_variant(b->slot(i));
            // The element's share is taken out and dropped by hand, so destroying the Variant does
            // not drop it again. An inner block that still has shares or pins is left to their
            // holders.
            if (ArrayBlock* inner = v->take_array(); inner && --inner->shared_ == 0 && inner->pins_ == 0) {
                inner->next_dead_ = dead;
                dead = inner;
            }
            std::destroy_at(v);
        }
        // Must give the same byte count as allocate, since that count decides between the pool and
        // free.
        size_t bytes = size_t(b->elements_offset_) + size_t(b->total_) * sizeof(Variant);
        if (bytes <= kLargestPooled) pool_release(b, bytes);
        else std::free(b);
    }
}

ArrayBlock* ArrayBlock::clone() const {
    ArrayBlock* c = allocate(sizes_span(), total_);
    for (int32_t i = 0; i < total_; ++i)
        if (is_created(i)) new (c->slot(i)) Variant(*as_variant(slot(i)));
    return c;
}

// For sizes {3, 4} and subscripts {1, 2} the index goes 0 * 3 + 1 = 1, then 1 * 4 + 2 = 6. The
// range check on each subscript keeps the result below the total.
int32_t ArrayBlock::flat_index(std::span<const int32_t> subscripts) const {
    if (subscripts.size() != size_t(dims_) || dims_ == 0) return -1;
    int32_t index = 0;
    for (int32_t k = 0; k < dims_; ++k) {
        int32_t s = subscripts[size_t(k)];
        if (s < 0 || s >= sizes()[k]) return -1;
        index = index * sizes()[k] + s;
    }
    return index;
}

ArrayStatus array_create(Variant& v, std::span<const int32_t> sizes) {
    ArrayStatus st = check_array_sizes(sizes);
    if (st != ArrayStatus::Ok) return st;
    v.set_array(ArrayBlock::create(sizes));
    return ArrayStatus::Ok;
}

namespace {
// Carries every created element whose subscripts are valid in both blocks (same dimensions).
void carry_elements(ArrayBlock& from, ArrayBlock& to, bool may_move) {
    int32_t dims = from.dimension_count();
    int32_t bound[kMaxArrayDimensions], at[kMaxArrayDimensions] = {};
    // Walks only the overlap: from {2, 3} to {4, 2} the bounds are {2, 2}, and element (1, 1) goes
    // from index 4 to index 3. Sizes of at least 1 make the first position valid in both blocks.
    for (int32_t k = 0; k < dims; ++k) bound[k] = from.size(k) < to.size(k) ? from.size(k) : to.size(k);
    std::span<const int32_t> coords(at, size_t(dims));
    for (;;) {
        int32_t i = from.flat_index(coords);
        if (from.is_created(i)) {
            Variant& src = from.element(i);
            // Moving empties the source, so it is allowed only when no other Variant shares the
            // old block.
            if (may_move) to.element(to.flat_index(coords)) = std::move(src);
            else to.element(to.flat_index(coords)) = src;
        }
        int32_t k = 0;  // the first subscript advances fastest
        while (k < dims && ++at[k] == bound[k]) at[k++] = 0;
        // Every subscript has wrapped back to 0, so all positions were visited.
        if (k == dims) return;
    }
}
}  // namespace

ArrayStatus array_resize(Variant& v, std::span<const int32_t> sizes) {
    ArrayStatus st = check_array_sizes(sizes);
    if (st != ArrayStatus::Ok) return st;
    ArrayBlock* fresh = ArrayBlock::create(sizes);
    ArrayBlock* old = v.array();
    if (old && old->dimension_count() >= 1 && old->dimension_count() == fresh->dimension_count())
        carry_elements(*old, *fresh, old->share_count() == 1);
    // The old block has to stay in the Variant until here, because the carrying reads from it.
    v.set_array(fresh);
    return ArrayStatus::Ok;
}

void array_unshare(Variant& v) {
    ArrayBlock* b = v.array();
    // Element pointers taken before this call still point into the old block.
    if (b && b->share_count() > 1) v.set_array(b->clone());
}

namespace {
Variant* select(Variant& v, int32_t index, bool for_reading) {
    if (index < 0) return nullptr;
    if (!for_reading) array_unshare(v);
    // The block is fetched again because unsharing may have replaced it; the index still fits, as
    // a clone has the same sizes. Even a read creates a blank element.
    return &v.array()->element(index);
}
}  // namespace

Variant* array_element(Variant& v, std::span<const int32_t> subscripts, bool for_reading) {
    ArrayBlock* b = v.array();
    return b ? select(v, b->flat_index(subscripts), for_reading) : nullptr;
}

Variant* array_element_at(Variant& v, int32_t index, bool for_reading) {
    ArrayBlock* b = v.array();
    // Only the upper bound is tested here; select turns a negative index into null.
    return b && index < b->total() ? select(v, index, for_reading) : nullptr;
}

int32_t array_dimension(const Variant& v, int32_t k) {
    const ArrayBlock* b = v.array();
    if (!b || k < 0 || k > b->dimension_count()) return 0;  // before k - 1 can wrap
    return k == 0 ? b->dimension_count() : b->size(k - 1);
}

}  // namespace wisp
