// BinaryBlock allocation: header, bytes and a trailing 0 byte in one block.
#include "values/binary_block.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace wisp {

namespace {
// Byte blocks are allocated, filled, grown and freed here. The capacity leaves out the extra byte
// that holds the 0 after the data. Appending may move the block, so callers must go on with the
// returned pointer.
BinaryBlock* allocate_block(uint32_t capacity) {
    void* p = std::malloc(sizeof(BinaryBlock) + size_t(capacity) + 1);
    if (!p) throw std::bad_alloc();
    return static_cast<BinaryBlock*>(p);
}
}  // namespace

BinaryBlock* BinaryBlock::create(const void* bytes, uint32_t size) {
    BinaryBlock* b = new (allocate_block(size)) BinaryBlock();
    b->size_ = size;
    b->capacity_ = size;
    // A null source gives size bytes of 0.
    if (bytes && size) std::memcpy(b->bytes(), bytes, size);
    else std::memset(b->bytes(), 0, size);
    b->bytes()[size] = 0;
    return b;
}

void BinaryBlock::destroy(BinaryBlock* b) { std::free(b); }

BinaryBlock* BinaryBlock::append(BinaryBlock* b, const void* bytes, uint32_t n) {
    if (n == 0) return b;
    // Summed in 64 bits, so a total past the 32-bit range is caught rather than wrapped.
    uint64_t need = uint64_t(b->size_) + n;
    if (need > 0xFFFFFFF0u) throw std::bad_alloc();
    const uint8_t* src = static_cast<const uint8_t*>(bytes);
    bool from_self = src >= b->bytes() && src < b->bytes() + b->size_;
    size_t self_offset = from_self ? size_t(src - b->bytes()) : 0;
    if (need > b->capacity_) {
        // Doubling keeps repeated appends cheap: a need of 100 reserves 200. Very large blocks
        // grow to the exact need.
        uint64_t cap = need < 0x7FFFFFF0u ? need * 2 : need;
        if (cap > 0xFFFFFFF0u) cap = need;
        void* p = std::realloc(b, sizeof(BinaryBlock) + size_t(cap) + 1);
        // A failed realloc leaves the old block valid and unchanged.
        if (!p) throw std::bad_alloc();
        b = static_cast<BinaryBlock*>(p);
        b->capacity_ = uint32_t(cap);
    }
    if (from_self) src = b->bytes() + self_offset;  // the block may have moved
    std::memmove(b->bytes() + b->size_, src, n);
    b->size_ = uint32_t(need);
    b->bytes()[b->size_] = 0;
    return b;
}

}  // namespace wisp
