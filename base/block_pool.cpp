// The free lists of small blocks, kept for the thread that adopted them.
#include "base/block_pool.h"

#include <atomic>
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

// Plain data: it needs no destructor, so it stays usable to the very end of the process.
struct BlockPool {
    FreeBlock* heads[kClasses];
    int32_t counts[kClasses];
};

BlockPool g_pool;

size_t class_of(size_t bytes) { return (bytes + kClassBytes - 1) / kClassBytes; }

// The owner is the thread whose adoption is the latest. No system call may tell which thread
// runs: asking the system for the thread's identity may clear its last-error value.
#if defined(_WIN32) && (defined(__i386__) || defined(__x86_64__))
// The thread identity as the thread's environment block holds it (never 0): one read, where a
// thread-local variable would be an emulated one costing a call into the system.
std::atomic<uint32_t> g_owner{0};

uint32_t thread_identity() {
    uint32_t id;
#if defined(__i386__)
    __asm__("movl %%fs:0x24, %0" : "=r"(id));
#else
    __asm__("movl %%gs:0x48, %0" : "=r"(id));
#endif
    return id;
}

bool owns_pool() { return thread_identity() == g_owner.load(std::memory_order_relaxed); }

}  // namespace

void pool_adopt() { g_owner.store(thread_identity(), std::memory_order_relaxed); }
#else
std::atomic<uint32_t> g_adoption{0};
thread_local uint32_t t_adoption = 0;

bool owns_pool() { return t_adoption != 0 && t_adoption == g_adoption.load(std::memory_order_relaxed); }

}  // namespace

void pool_adopt() { t_adoption = g_adoption.fetch_add(1) + 1; }
#endif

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
