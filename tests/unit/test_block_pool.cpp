// The small-block pool: reuse by size class, blocks crossing threads, large blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "base/block_pool.h"

namespace wisp {
namespace {

TEST(BlockPool, ReusesBlocksOfTheSameClass) {
    pool_adopt();
    void* a = pool_allocate(40);
    std::memset(a, 0xAB, 40);
    pool_release(a, 40);
    void* b = pool_allocate(48);  // the same 16-byte class
    EXPECT_EQ(a, b);
    std::memset(b, 0xCD, 48);  // the whole class size is usable
    pool_release(b, 48);
}

TEST(BlockPool, BlocksCrossThreadsAndLargeOnesGoToTheHeap) {
    pool_adopt();
    void* small = pool_allocate(100);
    void* large = pool_allocate(kLargestPooled + 1);
    std::memset(large, 0, kLargestPooled + 1);
    void* theirs = nullptr;
    std::thread other([&] {
        pool_release(small, 100);  // a thread that did not adopt the lists uses the heap
        theirs = pool_allocate(100);
        std::memset(theirs, 2, 100);
        pool_release(large, kLargestPooled + 1);
    });
    other.join();
    pool_release(theirs, 100);  // a heap block joins this thread's list
    void* again = pool_allocate(100);
    EXPECT_EQ(again, theirs);
    std::memset(again, 1, 100);
    pool_release(again, 100);
}

}  // namespace
}  // namespace wisp
