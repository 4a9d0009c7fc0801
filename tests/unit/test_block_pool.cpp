// The small-block pool: reuse by size class, blocks given back on another thread, large blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "base/block_pool.h"

namespace wisp {
namespace {

TEST(BlockPool, ReusesBlocksOfTheSameClass) {
    void* a = pool_allocate(40);
    std::memset(a, 0xAB, 40);
    pool_release(a, 40);
    void* b = pool_allocate(48);  // the same 16-byte class
    EXPECT_EQ(a, b);
    std::memset(b, 0xCD, 48);  // the whole class size is usable
    pool_release(b, 48);
}

TEST(BlockPool, BlocksCrossThreadsAndLargeOnesGoToTheHeap) {
    void* small = pool_allocate(100);
    void* large = pool_allocate(kLargestPooled + 1);
    std::memset(large, 0, kLargestPooled + 1);
    std::thread other([&] {
        pool_release(small, 100);  // joins the other thread's list, freed when it ends
        void* mine = pool_allocate(100);
        EXPECT_EQ(mine, small);
        pool_release(mine, 100);
        pool_release(large, kLargestPooled + 1);
    });
    other.join();
    void* again = pool_allocate(100);
    std::memset(again, 1, 100);
    pool_release(again, 100);
}

}  // namespace
}  // namespace wisp
