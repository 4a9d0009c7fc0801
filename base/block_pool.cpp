// The free lists of small blocks, kept for the thread that first used them.
#include "base/block_pool.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <thread>

namespace wisp {

namespace {

constexpr size_t kClassBytes = 16;
constexpr size_t kClasses = kLargestPooled / kClassBytes + 1;  // class c holds blocks of c * 16 bytes
constexpr int32_t kKeptPerClass = 64;

struct FreeBlock {
    FreeBlock* next;
};

// Plain data: it needs no destructor, so it stays usable to the very end of the process.
struct BlockPool {
    FreeBlock* heads[kClasses];
    int32_t counts[kClasses];
};

BlockPool g_pool;
std::atomic<std::thread::id> g_owner{};

size_t class_of(size_t bytes) { return (bytes + kClassBytes - 1) / kClassBytes; }

// The lists belong to the first thread that asks; other threads use the heap.
bool owns_pool() {
    std::thread::id self = std::this_thread::get_id();
    std::thread::id owner = g_owner.load(std::memory_order_relaxed);
    if (owner == self) return true;
    if (owner != std::thread::id()) return false;
    return g_owner.compare_exchange_strong(owner, self) || owner == self;
}

}  // namespace

void pool_adopt() { g_owner.store(std::this_thread::get_id()); }

void* pool_allocate(size_t bytes) {
    size_t c = class_of(bytes);
    if (c < kClasses) {
        if (owns_pool()) {
            if (FreeBlock* b = g_pool.heads[c]) {
                g_pool.heads[c] = b->next;
                --g_pool.counts[c];
                return b;
            }
        }
        bytes = c * kClassBytes;
    }
    void* p = std::malloc(bytes);
    if (!p) throw std::bad_alloc();
    return p;
}

void pool_release(void* block, size_t bytes) {
    size_t c = class_of(bytes);
    if (c < kClasses && owns_pool() && g_pool.counts[c] < kKeptPerClass) {
        FreeBlock* b = static_cast<FreeBlock*>(block);
        b->next = g_pool.heads[c];
        g_pool.heads[c] = b;
        ++g_pool.counts[c];
        return;
    }
    std::free(block);
}

}  // namespace wisp
