// Small heap blocks kept for reuse: one free list per size class of 16 bytes, per thread.
//
// Texts are made and dropped at a high rate, and the system heap is slow under some hosts;
// a block of up to kLargestPooled bytes comes back from its thread's list without a lock.
// Every block is an ordinary heap block: any thread may give back any block (it joins that
// thread's list, or the heap when the list is full or the block is large).
#pragma once

#include <cstddef>

namespace wisp {

inline constexpr size_t kLargestPooled = 512;

// A block of at least `bytes` bytes; throws std::bad_alloc when there is no memory.
void* pool_allocate(size_t bytes);
// Gives back a block from pool_allocate with the same `bytes`.
void pool_release(void* block, size_t bytes);

}  // namespace wisp
