// The per-thread free lists of small blocks.
#include "base/block_pool.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace wisp {

namespace {

constexpr size_t kClassBytes = 16;
constexpr size_t kClasses = kLargestPooled / kClassBytes + 1;  // class c holds blocks of c * 16 bytes
constexpr int32_t kKeptPerClass = 64;

struct FreeBlock {
    FreeBlock* next;
};

struct BlockPool {
    FreeBlock* heads[kClasses] = {};
    int32_t counts[kClasses] = {};
    bool closed = false;  // the thread is ending: blocks go to the heap
    ~BlockPool() {
        closed = true;
        for (FreeBlock*& head : heads)
            while (FreeBlock* b = head) {
                head = b->next;
                std::free(b);
            }
    }
};

thread_local BlockPool t_pool;

size_t class_of(size_t bytes) { return (bytes + kClassBytes - 1) / kClassBytes; }

}  // namespace

void* pool_allocate(size_t bytes) {
    size_t c = class_of(bytes);
    if (c < kClasses) {
        BlockPool& pool = t_pool;
        if (FreeBlock* b = pool.heads[c]) {
            pool.heads[c] = b->next;
            --pool.counts[c];
            return b;
        }
        bytes = c * kClassBytes;
    }
    void* p = std::malloc(bytes);
    if (!p) throw std::bad_alloc();
    return p;
}

void pool_release(void* block, size_t bytes) {
    size_t c = class_of(bytes);
    if (c < kClasses) {
        BlockPool& pool = t_pool;
        if (!pool.closed && pool.counts[c] < kKeptPerClass) {
            FreeBlock* b = static_cast<FreeBlock*>(block);
            b->next = pool.heads[c];
            pool.heads[c] = b;
            ++pool.counts[c];
            return;
        }
    }
    std::free(block);
}

}  // namespace wisp
