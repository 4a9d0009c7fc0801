// BinaryBlock: the owned bytes of a Binary value, in one allocation with a 0 byte after them.
#pragma once

#include <cstdint>

namespace wisp {

class BinaryBlock {
public:
    // A block of `size` bytes copied from `bytes` (zeros when null); never fails short of bad_alloc.
    static BinaryBlock* create(const void* bytes, uint32_t size);
    static void destroy(BinaryBlock* b);
    // Appends in place when there is room, else reallocates; returns the block to keep.
    static BinaryBlock* append(BinaryBlock* b, const void* bytes, uint32_t n);

    uint32_t size() const { return size_; }
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(this + 1); }

private:
    BinaryBlock() = default;
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;  // bytes that fit before the trailing 0 byte
};

}  // namespace wisp
