// Text block capacities at the size limit: a request past the largest block fails, it never wraps.
#include <gtest/gtest.h>

#include <new>

#include "base/wstring.h"

namespace wisp {

TEST(TextCapacity, CoversTheRequestOrFails) {
    using detail::kMaxCapacity;
    const int64_t fitting[] = {0, 1, 8, 9, 16834, 33554432, 134217728, kMaxCapacity - 7, kMaxCapacity};
    for (int64_t n : fitting) {
        EXPECT_GE(detail::round_capacity(n), n) << n;
        EXPECT_GE(detail::grown_capacity(n), n) << n;
        EXPECT_LE(detail::grown_capacity(n), kMaxCapacity) << n;
    }
    // Two texts of 2^30 units joined, and the sums int32 arithmetic would wrap.
    const int64_t tooLarge[] = {kMaxCapacity + 1, int64_t(1) << 31, (int64_t(1) << 31) + 1, int64_t(1) << 32};
    for (int64_t n : tooLarge) {
        EXPECT_THROW(detail::round_capacity(n), std::bad_alloc) << n;
        EXPECT_THROW(detail::grown_capacity(n), std::bad_alloc) << n;
    }
}

}  // namespace wisp
