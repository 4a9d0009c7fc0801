// Small heap blocks kept for reuse: one free list per size class of 16 bytes.
//
// Texts are made and dropped at a high rate, and the system heap is slow under some hosts;
// a block of up to kLargestPooled bytes comes back from a list without a lock. The lists
// belong to the thread that adopted them last (the one that runs the interpreter, while its
// creator waits); other threads, and every thread before an adoption, get and give back their
// blocks through the heap. Every block is an ordinary heap block, so any thread may give back
// any block.
#pragma once

#include <cstddef>

namespace wisp {

inline constexpr size_t kLargestPooled = 512;

// A block of at least `bytes` bytes; throws std::bad_alloc when there is no memory.
void* pool_allocate(size_t bytes);
// Gives back a block from pool_allocate with the same `bytes`.
void pool_release(void* block, size_t bytes);
// Makes the calling thread the owner of the lists; the previous owner must be waiting for it
// (or gone) and uses the heap from then on. In wisp.exe the owner is known by its thread
// identity, which the system may give a new thread once the owner has ended: adopt the lists
// again before other threads start when an owner ends.
void pool_adopt();

}  // namespace wisp
