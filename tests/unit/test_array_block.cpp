// ArrayBlock: limits, element selection, copy-on-write and resizing.
#include <gtest/gtest.h>

#include <vector>

#include "base/block_pool.h"
#include "values/array_block.h"

namespace wisp {
namespace {

using Sizes = std::vector<int32_t>;

Variant make_array(Sizes sizes) {
    Variant v;
    EXPECT_EQ(array_create(v, sizes), ArrayStatus::Ok);
    return v;
}
int32_t read_int(Variant& a, Sizes subs) {
    Variant* e = array_element(a, subs, true);
    return e ? e->to_int32() : -999;
}
void write_int(Variant& a, Sizes subs, int32_t value) {
    Variant* e = array_element(a, subs, false);
    ASSERT_NE(e, nullptr);
    e->set_int32(value);
}

TEST(ArrayBlock, SizeLimits) {
    struct Case { Sizes sizes; ArrayStatus status; };
    const Case cases[] = {
        {{4, 3}, ArrayStatus::Ok},
        {{0x1000000}, ArrayStatus::Ok},
        {{4096, 4096}, ArrayStatus::Ok},
        {{0x1000001}, ArrayStatus::TooManyElements},
        {{4097, 4096}, ArrayStatus::TooManyElements},
        {{65536, 65536}, ArrayStatus::TooManyElements},
        {{2147483647, 2147483647, 2147483647}, ArrayStatus::TooManyElements},
        {{4, 0}, ArrayStatus::BadSize},
        {{-1}, ArrayStatus::BadSize},
        {Sizes(64, 1), ArrayStatus::Ok},
        {Sizes(65, 1), ArrayStatus::TooManyDimensions},
    };
    for (const Case& c : cases) EXPECT_EQ(check_array_sizes(c.sizes), c.status) << c.sizes.size();

    Variant v = Variant::from_int32(7);
    EXPECT_EQ(array_create(v, Sizes{0x1000001}), ArrayStatus::TooManyElements);
    EXPECT_EQ(v.to_int32(), 7);  // unchanged on failure
}

TEST(ArrayBlock, LargestArrayAndDimensions) {
    Variant v = make_array({0x1000000});
    write_int(v, {0xFFFFFF}, 5);
    EXPECT_EQ(read_int(v, {0xFFFFFF}), 5);
    EXPECT_EQ(array_dimension(v, 0), 1);
    EXPECT_EQ(array_dimension(v, 1), 0x1000000);

    Variant deep = make_array(Sizes(64, 1));
    EXPECT_NE(array_element(deep, Sizes(64, 0), true), nullptr);
    EXPECT_EQ(array_dimension(deep, 0), 64);
    EXPECT_EQ(array_dimension(deep, 65), 0);
    EXPECT_EQ(array_dimension(Variant::from_int32(1), 0), 0);
}

TEST(ArrayBlock, Subscripts) {
    Variant a = make_array({4, 3});
    write_int(a, {3, 2}, 42);
    EXPECT_EQ(read_int(a, {3, 2}), 42);
    EXPECT_EQ(array_element_at(a, 11, true)->to_int32(), 42);  // row-major: 3 * 3 + 2
    for (Sizes bad : {Sizes{4, 0}, Sizes{0, 3}, Sizes{-1, 0}, Sizes{1}, Sizes{1, 1, 1}})
        EXPECT_EQ(array_element(a, bad, false), nullptr);
    EXPECT_EQ(array_element_at(a, 12, true), nullptr);
    EXPECT_EQ(array_element_at(a, -1, true), nullptr);
    Variant not_array = Variant::from_int32(0);
    EXPECT_EQ(array_element(not_array, Sizes{0}, true), nullptr);

    Variant* fresh = array_element(a, Sizes{0, 0}, true);  // never written: the empty String
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->is_string());
    EXPECT_TRUE(equal(*fresh, Variant::from_text(WString())));

    EXPECT_EQ(a.to_int32(), 0);
    EXPECT_FALSE(a.to_bool());
    EXPECT_TRUE(a.text().empty());
}

TEST(ArrayBlock, CopyOnWrite) {
    Variant a = make_array({3});
    write_int(a, {0}, 1);
    Variant b = a;
    EXPECT_EQ(a.array(), b.array());
    EXPECT_EQ(a.array()->share_count(), 2);
    read_int(b, {1});  // reading keeps the store shared
    EXPECT_EQ(a.array(), b.array());

    write_int(b, {0}, 2);
    EXPECT_EQ(read_int(a, {0}), 1);
    EXPECT_EQ(read_int(b, {0}), 2);
    write_int(a, {0}, 3);
    EXPECT_EQ(read_int(b, {0}), 2);
    EXPECT_EQ(a.array()->share_count(), 1);

    // Elements that hold texts and nested arrays are deep copies after the split.
    Variant c = make_array({2});
    array_element(c, Sizes{0}, false)->set_text(u"abc");
    *array_element(c, Sizes{1}, false) = a;
    Variant d = c;
    array_element(d, Sizes{0}, false)->mutable_text().append(u"!", 1);
    write_int(*array_element(d, Sizes{1}, false), {0}, 9);
    EXPECT_EQ(to_utf8(array_element(c, Sizes{0}, true)->text()), "abc");
    EXPECT_EQ(read_int(*array_element(c, Sizes{1}, true), {0}), 3);
}

TEST(ArrayBlock, AssignElementFromOwnArray) {
    Variant a = make_array({2});
    write_int(a, {0}, 5);
    Variant* e = array_element(a, Sizes{1}, false);
    *e = a;  // the element now holds a copy of the array that contains it
    EXPECT_EQ(read_int(*array_element(a, Sizes{1}, true), {0}), 5);
    a = *array_element(a, Sizes{1}, true);  // replacing the array by one of its elements
    EXPECT_EQ(read_int(a, {0}), 5);
}

// Small stores are reused from the block pool: a store made after one was given back reads
// every element as not created, whatever the old one held.
TEST(ArrayBlock, ReusedStoresStartBlank) {
    pool_adopt();
    for (int32_t total : {1, 2, 7, 30}) {
        for (int round = 0; round < 2; ++round) {
            Variant a = make_array({total});
            for (int32_t i = 0; i < total; ++i) {
                EXPECT_FALSE(a.array()->is_created(i)) << total;
                array_element_at(a, i, false)->set_text(u"used");
            }
        }
    }
}

// A chain of one-element arrays, each holding the one made before it.
Variant make_chain(int32_t depth) {
    Variant list = Variant::from_int32(0);
    for (int32_t i = 0; i < depth; ++i) {
        Variant node = make_array({1});
        *array_element(node, Sizes{0}, false) = std::move(list);
        list = std::move(node);
    }
    return list;
}

// Releasing, copying and unsharing chains a million deep take no machine frame per level,
// whichever share dies last; a pinned link outlives the release and frees its own tail.
TEST(ArrayBlock, DeepChainsReleaseWithoutRecursion) {
    for (int32_t depth : {300000, 1000000}) {
        Variant list = make_chain(depth);
        Variant copy = list;
        write_int(copy, {0}, 7);  // unshares the top only: the rest stays shared
        EXPECT_EQ(read_int(list, {0}), 0);  // the old head still holds the tail
        list = Variant::from_int32(1);      // reassignment drops the first share
        EXPECT_EQ(read_int(copy, {0}), 7);

        Variant again = make_chain(depth);
        ArrayBlock* second = array_element(again, Sizes{0}, true)->array();
        ArrayPin pin(second);
        again = Variant();  // the pinned second link and everything under it stay alive
        EXPECT_TRUE(second->element(0).is_array());
        Variant kept = make_chain(depth);
    }  // teardown: a whole chain, and the pinned link at its unpin
}

TEST(ArrayBlock, ResizeCarriesElementsByCoordinates) {
    Variant a = make_array({3, 3});
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) write_int(a, {i, j}, 10 * i + j);
    Variant keep = a;  // a shared store is copied, not moved

    ASSERT_EQ(array_resize(a, Sizes{2, 5}), ArrayStatus::Ok);
    EXPECT_EQ(array_dimension(a, 2), 5);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 5; ++j) {
            bool carried = j < 3;
            EXPECT_EQ(a.array()->is_created(a.array()->flat_index(Sizes{i, j})), carried);
            if (carried) { EXPECT_EQ(read_int(a, {i, j}), 10 * i + j); }
        }
    EXPECT_EQ(read_int(keep, {2, 2}), 22);

    ASSERT_EQ(array_resize(keep, Sizes{9}), ArrayStatus::Ok);  // other dimension count: nothing
    for (int i = 0; i < 9; ++i) EXPECT_FALSE(keep.array()->is_created(i));

    EXPECT_EQ(array_resize(a, Sizes{65536, 65536}), ArrayStatus::TooManyElements);
    EXPECT_EQ(read_int(a, {1, 2}), 12);

    Variant plain = Variant::from_int32(1);
    ASSERT_EQ(array_resize(plain, Sizes{2}), ArrayStatus::Ok);
    EXPECT_TRUE(plain.is_array());
}

}  // namespace
}  // namespace wisp
