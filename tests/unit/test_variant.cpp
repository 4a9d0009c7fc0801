// Variant: readings of texts and doubles, text and byte forms, ownership and comparisons.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "frontend/keywords.h"
#include "platform/platform.h"
#include "values/text_compare.h"
#include "values/variant.h"

namespace wisp {
namespace {

// Pins down how a Variant reads as integers, doubles, truth values, handles, text and bytes, how
// copies share or separate their storage, and how two Variants compare. Small builders turn
// literals into a Variant of a chosen kind, and two readers turn results back into standard
// containers, so most tests are tables walked by one loop. The foreign-kind test changes state
// outside its own Variants: it installs hooks for a kind and must clear them again at the end. The
// last tests compare raw UTF-16 texts and check a shortcut for locale equality against the
// system's own answer on many generated pairs.
Variant text_value(const char* s) { return Variant::from_text(from_utf8(s)); }
Variant double_value(double d) { Variant v; v.set_double(d); return v; }
Variant int64_value(int64_t i) { Variant v; v.set_int64(i); return v; }
Variant bool_value(bool b) { Variant v; v.set_bool(b); return v; }
Variant handle_value(uint32_t h) { Variant v; v.set_handle(h); return v; }
// An empty vector may hand over a null pointer with length 0, and set_binary has to turn that into
// an empty Binary value.
Variant binary_value(std::vector<uint8_t> bytes) {
    Variant v;
    v.set_binary(bytes.data(), uint32_t(bytes.size()));
    return v;
}
// A Variant without a block and one with an empty block both come back as an empty vector, so a
// test that cares about the difference must check the kind as well.
std::vector<uint8_t> bytes_of(const Variant& v) {
    const BinaryBlock* b = v.binary();
    return b ? std::vector<uint8_t>(b->bytes(), b->bytes() + b->size()) : std::vector<uint8_t>{};
}
std::string text_of(const Variant& v) { return to_utf8(v.text()); }

TEST(VariantText, ReadsAsNumbers) {
    struct Case { const char* text; int32_t i32; int64_t i64; double dbl; };
    // Hex texts give a bit pattern, decimal texts a clamped value: "0x80000000" reads as the
    // lowest int32, while "2147483648" stops at the highest. The integer readings end at the first
    // character that is not a digit, so "1e+3" is 1 as an integer but 1000.0 as a double, and
    // "-.5e1x" is 0 against -5.0.
    const Case cases[] = {
        {"0x7FFFFFFF", 2147483647, 2147483647, 2147483647.0},
        {"0x80000000", -2147483647 - 1, 2147483648LL, 2147483648.0},
        {"0xFFFFFFFF", -1, 4294967295LL, 4294967295.0},
        {"0Xff", 255, 255, 255.0},
        {"0x123456789", 0, 0x123456789LL, 0.0},  // nine digits: too many for 32-bit readings
        {"0xFFFFFFFFFFFFFFFF", 0, -1, 0.0},
        {"0x1FFFFFFFFFFFFFFFF", 0, 0, 0.0},     // seventeen digits
        {"0x12G4", 0, 0, 0.0},
        {"0x", 0, 0, 0.0},
        {"0x12 ", 0, 0, 0.0},                   // a trailing blank is another character
        {" 0x10", 0, 0, 0.0},                   // the prefix must come first
        {" 42abc", 42, 42, 42.0},
        {"+17", 17, 17, 17.0},
        {"\t -8", -8, -8, -8.0},
        {"- 8", 0, 0, 0.0},
        {"2147483648", 2147483647, 2147483648LL, 2147483648.0},
        {"-2147483649", -2147483647 - 1, -2147483649LL, -2147483649.0},
        {"99999999999999999999", 2147483647, 9223372036854775807LL, 1e20},
        {"-99999999999999999999", -2147483647 - 1, -9223372036854775807LL - 1, -1e20},
        {"20000000000000000000", 2147483647, 9223372036854775807LL, 2e19},  // ten times wraps 64 bits
        {"-30000000000000000000", -2147483647 - 1, -9223372036854775807LL - 1, -3e19},
        {"1.75", 1, 1, 1.75},
        {"-.5e1x", 0, 0, -5.0},
        {"2e", 2, 2, 2.0},
        {"1e+3", 1, 1, 1000.0},
        {"1e400", 1, 1, HUGE_VAL},
        {"abc", 0, 0, 0.0},
        {"", 0, 0, 0.0},
        {".", 0, 0, 0.0},
    };
    for (const Case& c : cases) {
        Variant v = text_value(c.text);
        EXPECT_EQ(v.to_int32(), c.i32) << c.text;
        EXPECT_EQ(v.to_int64(), c.i64) << c.text;
        EXPECT_EQ(v.to_double(), c.dbl) << c.text;
    }
}

TEST(VariantDouble, ReadsAsIntegers) {
    // The largest double below 1. The int32 reading cuts it to 0, but the int64 reading takes it
    // as 1.
    const double below_one = 1.0 - std::ldexp(1.0, -53);
    struct Case { double d; int32_t i32; int64_t i64; };
    // The int64 reading is not plain rounding, since 2.5 stays 2; just a value right next to an
    // integer moves onto it, as 2.9999999999999996 does to 3. Out-of-range values of either sign,
    // and NaN, give the lowest integer, unlike decimal texts, which clamp towards their own sign.
    // The cut comes before the range check: 2147483647.9 still fits an int32.
    const Case cases[] = {
        {below_one, 0, 1},
        {-below_one, 0, -1},
        {0.5, 0, 0},
        {2.5, 2, 2},
        {2.9999999999999996, 2, 3},
        {-2.9999999999999996, -2, -3},
        {3e10, -2147483647 - 1, 30000000000LL},
        {-3e10, -2147483647 - 1, -30000000000LL},
        {2147483647.9, 2147483647, 2147483647},
        {-2147483648.5, -2147483647 - 1, -2147483648LL},
        {1e300, -2147483647 - 1, -9223372036854775807LL - 1},
        {NAN, -2147483647 - 1, -9223372036854775807LL - 1},
        {-0.0, 0, 0},
    };
    for (const Case& c : cases) {
        Variant v = double_value(c.d);
        EXPECT_EQ(v.to_int32(), c.i32) << c.d;
        EXPECT_EQ(v.to_int64(), c.i64) << c.d;
    }
}

TEST(VariantConversions, OtherKinds) {
    Variant kw;
    kw.set_default_keyword();
    // Default has no single numeric value: it is -1 as an int32 and as a double, but 0 as an int64
    // and false as a bool.
    EXPECT_EQ(kw.to_int32(), -1);
    EXPECT_EQ(kw.to_int64(), 0);
    EXPECT_EQ(kw.to_double(), -1.0);
    EXPECT_FALSE(kw.to_bool());

    Variant h = handle_value(0xFFFFFFF0u);
    EXPECT_EQ(h.to_int32(), -16);
    EXPECT_EQ(h.to_int64(), -16);  // sign-extended
    // The double reading of a handle does not follow the integer ones: it is 0.0 here, not -16.0.
    EXPECT_EQ(h.to_double(), 0.0);
    // Only the low 32 bits are kept, so the leading 0x12 is dropped.
    EXPECT_EQ(int64_value(0x1234567890LL).to_handle(), 0x34567890u);
    EXPECT_EQ(text_value("0xFFFFFFFF").to_handle(), 0xFFFFFFFFu);
    EXPECT_EQ(double_value(-1.0).to_handle(), 0xFFFFFFFFu);
    // A Bool gives handle 0 even when it is true, although numbers and texts do convert.
    EXPECT_EQ(bool_value(true).to_handle(), 0u);

    // Bytes are read lowest first and missing high bytes count as 0, so 01 AB becomes 0xAB01. A
    // block longer than the target gives 0 instead of being cut: five bytes are too many for an
    // int32 but fit an int64, and nine fit neither.
    EXPECT_EQ(binary_value({0x01, 0xAB}).to_int32(), 0xAB01);
    EXPECT_EQ(binary_value({0xFF, 0xFF, 0xFF, 0xFF}).to_int32(), -1);
    EXPECT_EQ(binary_value({1, 2, 3, 4, 5}).to_int32(), 0);
    EXPECT_EQ(binary_value({1, 2, 3, 4, 5}).to_int64(), 0x0504030201LL);
    EXPECT_EQ(binary_value({1, 2, 3, 4, 5, 6, 7, 8, 9}).to_int64(), 0);
    EXPECT_EQ(binary_value({}).to_int32(), 0);
    EXPECT_EQ(binary_value({7}).to_double(), 0.0);
}

TEST(VariantTruth, Table) {
    // The truth of a text depends on its length, not on the number it spells, so "0" is true.
    // Binary follows the same rule: a single 0 byte is true and an empty block is false.
    EXPECT_TRUE(text_value("0").to_bool());
    EXPECT_FALSE(text_value("").to_bool());
    EXPECT_FALSE(double_value(0.0).to_bool());
    EXPECT_FALSE(double_value(-0.0).to_bool());
    EXPECT_TRUE(double_value(NAN).to_bool());
    // The low 32 bits of this value are all 0, so a test that narrowed it to an int32 first would
    // wrongly give false.
    EXPECT_TRUE(int64_value(1LL << 40).to_bool());
    EXPECT_FALSE(binary_value({}).to_bool());
    EXPECT_TRUE(binary_value({0}).to_bool());
    EXPECT_TRUE(handle_value(1).to_bool());
}

TEST(VariantText, Forms) {
    struct Case { Variant v; const char* text; };
    Variant kw;
    kw.set_default_keyword();
    // Doubles are written with at most 15 significant digits, which hides the rounding error of
    // 0.1 + 0.2 and shortens 123456789012345678.0 to 1.23456789012346e+17. Handles are padded to
    // eight hex digits. Binary gets two digits a byte after 0x, so 171 shows as AB, but an empty
    // block gives an empty text without the prefix.
    const Case cases[] = {
        {Variant::from_int32(-2147483647 - 1), "-2147483648"},
        {int64_value(-9223372036854775807LL - 1), "-9223372036854775808"},
        {double_value(1.5), "1.5"},
        {double_value(0.1), "0.1"},
        {double_value(0.1 + 0.2), "0.3"},
        {double_value(3.0), "3"},
        {double_value(-0.25), "-0.25"},
        {double_value(1e20), "1e+20"},
        {double_value(123456789012345678.0), "1.23456789012346e+17"},
        {double_value(0.00001), "1e-05"},
        {double_value(HUGE_VAL), "inf"},
        {double_value(-HUGE_VAL), "-inf"},
        {double_value(NAN), "nan"},
        {handle_value(0x12ABu), "0x000012AB"},
        {bool_value(true), "True"},
        {bool_value(false), "False"},
        {kw, "Default"},
        {binary_value({}), ""},
        {binary_value({1, 171}), "0x01AB"},
    };
    for (const Case& c : cases) EXPECT_EQ(text_of(c.v), c.text);
}

TEST(VariantText, CacheFollowsChanges) {
    Variant v = Variant::from_int32(5);
    EXPECT_EQ(text_of(v), "5");
    // The text "5" has been formed by now. The setter must drop it, or the next reading would
    // still return the old number.
    v.set_int32(6);
    EXPECT_EQ(text_of(v), "6");
    v.set_double(2.5);
    EXPECT_EQ(text_of(v), "2.5");
    Variant copy(v);  // the cache is not carried, the value is
    copy.set_bool(true);
    EXPECT_EQ(text_of(copy), "True");
    EXPECT_EQ(text_of(v), "2.5");
    // Asking for writable bytes turns v itself into a Binary. 2.5 is 0x4004000000000000, stored
    // lowest byte first, which is why the text ends in 0440.
    uint8_t* bytes = v.binary_bytes();  // Double's 8 IEEE bytes
    EXPECT_EQ(text_of(v), "0x0000000000000440");
    // This write goes through a plain pointer, so no setter runs that could drop a stored text.
    // The text of a Binary therefore has to be formed from the current bytes at the next reading.
    bytes[0] = 0xEE;
    EXPECT_EQ(text_of(v), "0xEE00000000000440");
}

TEST(VariantBinary, MakeBinary) {
    struct Case { Variant v; std::vector<uint8_t> bytes; };
    Variant kw;
    kw.set_default_keyword();
    Variant ref;
    ref.set_reference(&kw);  // a Reference has no bytes: an empty block
    // A text is decoded as hex only with a 0x prefix, valid digits and an even digit count;
    // otherwise its characters become the bytes. "0x" alone has no digits and gives an empty
    // block, not the bytes of '0' and 'x'. Numbers give their little-endian memory form: 1.0 is
    // 0x3FF0000000000000, so F0 3F comes last. Default gives the four bytes of -1.
    const Case cases[] = {
        {text_value("0x0102"), {1, 2}},
        {text_value("0XaBcD"), {0xAB, 0xCD}},
        {text_value("0x102"), {'0', 'x', '1', '0', '2'}},  // odd digit count: the ANSI bytes
        {text_value("0x01G2"), {'0', 'x', '0', '1', 'G', '2'}},
        {text_value("0x"), {}},
        {text_value(""), {}},
        {text_value("Ab"), {'A', 'b'}},
        {Variant::from_int32(0x01020304), {4, 3, 2, 1}},
        {int64_value(0x0102030405060708LL), {8, 7, 6, 5, 4, 3, 2, 1}},
        {double_value(1.0), {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {bool_value(true), {1}},
        {handle_value(0xAABBCCDDu), {0xDD, 0xCC, 0xBB, 0xAA}},
        {kw, {0xFF, 0xFF, 0xFF, 0xFF}},
        {ref, {}},
    };
    for (const Case& c : cases) {
        // make_binary changes the value in place, so it runs on a copy and the failure message can
        // still show the original.
        Variant v = c.v;
        v.make_binary();
        ASSERT_TRUE(v.is(VariantKind::Binary));
        EXPECT_EQ(bytes_of(v), c.bytes) << text_of(c.v);
        // The block holds one byte more than size() reports. Reading at index size() is valid
        // because of it, for empty blocks too.
        EXPECT_EQ(v.binary()->bytes()[v.binary()->size()], 0);  // the trailing 0 byte
    }
}

TEST(VariantBinary, AppendAndByteLength) {
    Variant v = binary_value({1, 2});
    // The source lies inside the block that is about to grow. If the append moved the block and
    // freed the old one before copying, it would read released memory. The result is 1, 2, 1, 2,
    // so index 3 holds 2.
    v.append_binary(v.binary()->bytes(), 2);  // from its own bytes
    // Many one-byte appends push the block through growth: 4 + 100 gives 104 bytes, the last at
    // index 103.
    for (int i = 0; i < 100; ++i) v.append_binary("\x09", 1);
    EXPECT_EQ(v.byte_length(), 104u);
    EXPECT_EQ(bytes_of(v)[3], 2);
    EXPECT_EQ(bytes_of(v)[103], 9);

    EXPECT_EQ(Variant::from_int32(1).byte_length(), 4u);
    EXPECT_EQ(double_value(1).byte_length(), 8u);
    // Text counts in UTF-16 units with the terminator: (3 + 1) * 2 = 8.
    EXPECT_EQ(text_value("abc").byte_length(), 8u);
    EXPECT_EQ(bool_value(false).byte_length(), 1u);
    Variant kw;
    kw.set_default_keyword();
    // Default reports length 0, although make_binary gives it four bytes.
    EXPECT_EQ(kw.byte_length(), 0u);
}

TEST(VariantOwnership, CopiesAreIndependent) {
    Variant a = text_value("abc");
    Variant b(a);
    // The two sides are char16_t pointers, so this compares addresses, not characters.
    EXPECT_EQ(a.text().c_str(), b.text().c_str());  // shared characters
    // Asking for writable text must first give b its own characters, or a would change too.
    b.mutable_text().append(u"d", 1);
    EXPECT_EQ(text_of(a), "abc");
    EXPECT_EQ(text_of(b), "abcd");

    Variant bin = binary_value({1, 2, 3});
    Variant bin2;
    bin2.assign(bin);
    bin2.binary_bytes()[0] = 9;
    EXPECT_EQ(bytes_of(bin), (std::vector<uint8_t>{1, 2, 3}));

    Variant kw;
    kw.set_default_keyword();
    Variant kw2 = kw;
    ASSERT_TRUE(kw2.keyword());
    // Each copy has its own keyword record, so that either can be destroyed alone, while the
    // characters inside the two records are still shared.
    EXPECT_NE(kw.keyword(), kw2.keyword());
    EXPECT_EQ(kw2.keyword()->keyword, KW_DEFAULT);
    EXPECT_EQ(kw.keyword()->text.c_str(), kw2.keyword()->text.c_str());

    // A moved-from Variant is left as Int32 0, not in an unspecified state, so it can still be
    // read or assigned.
    Variant moved(std::move(a));
    EXPECT_EQ(text_of(moved), "abc");
    EXPECT_TRUE(a.is(VariantKind::Int32));
    EXPECT_EQ(a.to_int32(), 0);

    // Assigning a Variant to itself must not release the text before it is copied.
    moved.assign(moved);
    EXPECT_EQ(text_of(moved), "abc");
    moved.reset();
    EXPECT_TRUE(moved.is(VariantKind::Int32));
    EXPECT_EQ(text_of(moved), "0");
}

TEST(VariantOwnership, MutableTextOfANumberBecomesItsText) {
    Variant v = double_value(1.5);
    // A number has no characters to edit, so the Variant first becomes a String holding "1.5", and
    // the append then works on that.
    v.mutable_text().append(u"x", 1);
    EXPECT_TRUE(v.is_string());
    EXPECT_EQ(text_of(v), "1.5x");
}

TEST(VariantOwnership, ForeignHooks) {
    Variant com;
    com.set_foreign(VariantKind::ComVariant, nullptr);
    Variant copy(com);  // nothing installed yet: an empty record
    EXPECT_TRUE(copy.is(VariantKind::ComVariant));
    EXPECT_EQ(copy.foreign(), nullptr);

    // Static, because the hooks below capture nothing and so could not reach an ordinary local.
    static int live = 0;
    // The hooks copy a record, destroy it and report its byte length, in this order. The first two
    // keep live equal to the number of records that exist.
    ForeignKindOps ops{
        [](const void* r) -> void* { ++live; return new int(*static_cast<const int*>(r)); },
        [](void* r) { --live; delete static_cast<int*>(r); },
        [](const void*) -> uint32_t { return 12; },
    };
    install_foreign_kind(VariantKind::Structure, ops);
    {
        Variant s;
        // Counted by hand: this first record is made with new and does not pass through the copy
        // hook.
        ++live;
        s.set_foreign(VariantKind::Structure, new int(7));
        Variant t(s);
        EXPECT_EQ(live, 2);
        EXPECT_NE(t.foreign(), s.foreign());
        EXPECT_EQ(*static_cast<int*>(t.foreign()), 7);
        EXPECT_EQ(t.byte_length(), 12u);
        EXPECT_EQ(text_of(t), "");
        // Changing the kind must run the destroy hook on the old record, which takes live from 2
        // to 1; s goes at the end of the block.
        t.set_int32(1);
        EXPECT_EQ(live, 1);
    }
    EXPECT_EQ(live, 0);
    // Comes after the inner block, since s still needs the destroy hook when it goes out of scope.
    // The empty hooks keep later tests from seeing these.
    install_foreign_kind(VariantKind::Structure, ForeignKindOps{});
}

TEST(VariantSize, SmallAndFlat) {
    // That is 24 bytes with 64-bit pointers and 16 with 32-bit ones.
    EXPECT_LE(sizeof(Variant), 8 + 2 * sizeof(void*));  // payload, kind (padded), text
}

TEST(VariantCompare, MixedKinds) {
    Variant kw;
    kw.set_default_keyword();
    Variant kw2;
    kw2.set_default_keyword();
    struct Case { Variant a, b; bool eq, lt; };
    // The pair of kinds decides how both sides are read. A number against a text compares as
    // numbers, so 10 is not below "9", while two texts compare as texts and "10" is. A Bool turns
    // the other side into a truth value, so true equals 5. Binary turns it into bytes, so 04 03 02
    // 01 equals 0x01020304. Default equals another Default but not -1, although it reads as -1,
    // and binaries of different length are neither equal nor less.
    const Case cases[] = {
        {Variant::from_int32(2), Variant::from_int32(10), false, true},
        {Variant::from_int32(-1), int64_value(1LL << 40), false, true},
        {int64_value(1LL << 40), double_value(1099511627776.0), true, false},
        {Variant::from_int32(10), text_value("9"), false, false},
        {text_value("10"), text_value("9"), false, true},  // texts compare as texts
        {text_value("1.5"), double_value(1.5), true, false},
        {Variant::from_int32(0), text_value("abc"), true, false},
        {handle_value(0xFFFFFFFFu), Variant::from_int32(-1), true, false},
        {handle_value(1), handle_value(0xFFFFFFFFu), false, true},  // unsigned
        {bool_value(true), Variant::from_int32(5), true, false},
        {bool_value(false), text_value(""), true, false},
        {kw, kw2, true, false},
        {kw, Variant::from_int32(-1), false, false},
        {binary_value({1, 2}), binary_value({1, 2, 0}), false, false},
        {binary_value({1, 2}), binary_value({1, 2}), true, false},
        {binary_value({1, 2}), text_value("0x0102"), true, false},
        {binary_value({4, 3, 2, 1}), Variant::from_int32(0x01020304), true, false},
        {double_value(NAN), double_value(NAN), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(equal(c.a, c.b), c.eq) << text_of(c.a) << " = " << text_of(c.b);
        EXPECT_EQ(less(c.a, c.b), c.lt) << text_of(c.a) << " < " << text_of(c.b);
    }
}

TEST(VariantCompare, TextsAndExactEquality) {
    Variant a = text_value("Hello World"), b = text_value("hELLO wORLD");
    EXPECT_TRUE(equal(a, b));
    EXPECT_FALSE(equal_exact(a, b));
    EXPECT_FALSE(less(a, b));
    EXPECT_FALSE(less(b, a));
    EXPECT_TRUE(equal_exact(a, text_value("Hello World")));
    // Plain code units would put "Banana" first, as B is 0x42 and a is 0x61; the order holds
    // because letter case is ignored.
    EXPECT_TRUE(less(text_value("apple"), text_value("Banana")));
    EXPECT_FALSE(equal(text_value("abc"), text_value("abd")));
    EXPECT_TRUE(equal_exact(Variant::from_int32(3), double_value(3.0)));  // both read "3"
    EXPECT_FALSE(equal_exact(text_value("1"), text_value("1.0")));

    Variant com;
    com.set_foreign(VariantKind::ComVariant, nullptr);
    EXPECT_FALSE(equal_exact(com, com));
    EXPECT_FALSE(equal(com, com));  // no record on either side
}

TEST(VariantCompare, UnorderedKindsSatisfyNeither) {
    Variant ref;
    // The reference points at its own Variant, so a comparison that kept following references
    // would never end.
    ref.set_reference(&ref);
    Variant other = Variant::from_int32(0);
    EXPECT_FALSE(equal(ref, other));
    EXPECT_FALSE(less(ref, other));
    EXPECT_FALSE(less(other, ref));
    EXPECT_EQ(comparison_class(VariantKind::String, VariantKind::String), 4);
}


TEST(TextCompare, Modes) {
    struct Case { std::u16string a, b; TextCompareMode mode; int32_t result; };
    // Results are matched exactly, so compare_texts has to return -1, 0 or 1 and not some other
    // number of the same sign. The texts holding a 0 are built with an explicit length, since a
    // bare literal would end there.
    const Case cases[] = {
        {u"abc", u"ABD", TextCompareMode::Ordinal, -1},
        {u"ab", u"abc", TextCompareMode::Ordinal, -1},
        {u"ABC", u"abc", TextCompareMode::Ordinal, 0},
        {u"[", u"A", TextCompareMode::Ordinal, -1},  // A folds to a, above [
        {std::u16string(u"a\0b", 3), u"a", TextCompareMode::Ordinal, 0},  // stops at the terminator
        {std::u16string(u"a\0b", 3), std::u16string(u"a\0c", 3), TextCompareMode::Ordinal, -1},  // a 0 inside both
        {u"\u00C9", u"\u00E9", TextCompareMode::Ordinal, -1},  // only A-Z fold
        {u"", u"", TextCompareMode::Ordinal, 0},
        {u"abc", u"ABC", TextCompareMode::UserLocale, 0},
        {u"a", u"B", TextCompareMode::UserLocale, -1},
        {u"b", u"A", TextCompareMode::EnglishUS, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compare_texts(c.a.data(), int32_t(c.a.size()), c.b.data(), int32_t(c.b.size()), c.mode), c.result)
            << to_utf8(c.a.data(), c.a.size()) << " / " << to_utf8(c.b.data(), c.b.size());
}

// The ASCII fast path of locale equality must give the system's answer wherever it decides.
TEST(TextCompare, FastPathAgreesWithSystem) {
    // Returns whether the fast path decided the pair. A negative answer leaves the pair to the
    // system and is not an error, so just 0 and 1 are checked.
    auto check = [](const std::u16string& a, const std::u16string& b) {
        int32_t fast = locale_equal_fast_path(a.data(), int32_t(a.size()), b.data(), int32_t(b.size()));
        if (fast < 0) return false;
        int r = platform::compare_text(platform::kLocaleUserDefault, true, a.data(), int32_t(a.size()), b.data(),
                                       int32_t(b.size()));
        // A system result of 2 or 0 counts as equal, so the fast path must have answered 1 for
        // those and 0 for the rest.
        EXPECT_EQ(fast == 1, r == 2 || r == 0) << to_utf8(a.data(), a.size()) << " / " << to_utf8(b.data(), b.size());
        return true;
    };
    int decided = 0;
    // Covers the 127 * 127 = 16129 pairs of single ASCII characters. It starts at 1 because a 0 is
    // left to the system, as checked further down.
    for (char16_t x = 1; x < 128; ++x)
        for (char16_t y = 1; y < 128; ++y) decided += check(std::u16string(1, x), std::u16string(1, y));

    // Hyphen, apostrophe and control characters are included because a locale may give them little
    // or no weight, so texts of different length can still be equal. The last hex escape ends at
    // '!'; a hex digit placed there would be read as part of it.
    const std::u16string alphabet = u"aAbBzZ09 -'_.,;[]^`{}~\t\x01\x7f!";
    // The fixed seed makes a failing run repeatable.
    std::mt19937 rng(12345);
    // n must not be 0, since the remainder would be undefined; the cases that index into b
    // therefore check that it is not empty.
    auto pick = [&](size_t n) { return size_t(rng() % n); };
    for (int round = 0; round < 20000; ++round) {
        std::u16string a;
        for (size_t n = pick(13); n > 0; --n) a += alphabet[pick(alphabet.size())];
        // Starting from a copy and making one kind of change keeps most pairs nearly equal, where
        // a wrong shortcut is most likely to show.
        std::u16string b = a;
        switch (pick(5)) {
            case 0:  // letter case flipped
                for (char16_t& c : b)
                    if (c >= u'a' && c <= u'z') c = char16_t(c - 32); else if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
                break;
            case 1: if (!b.empty()) b[pick(b.size())] = alphabet[pick(alphabet.size())]; break;
            case 2: b.insert(pick(b.size() + 1), 1, pick(2) ? u'-' : u'\''); break;
            case 3: if (!b.empty()) b.erase(pick(b.size()), 1); break;
            default: b.clear(); for (size_t n = pick(13); n > 0; --n) b += alphabet[pick(alphabet.size())]; break;
        }
        decided += check(a, b);
    }
    // There are 16129 + 20000 = 36129 pairs. Without this bound, a fast path that left each pair
    // to the system would pass unchecked.
    EXPECT_GT(decided, 30000);

    // The second text adds a soft hyphen, which a locale may ignore, so the extra character alone
    // does not prove the texts unequal.
    for (std::u16string t : {u"\u00E9", u"a\u00AD"})
        EXPECT_EQ(locale_equal_fast_path(u"a", 1, t.data(), int32_t(t.size())), -1) << "non-ASCII";
    EXPECT_EQ(locale_equal_fast_path(u"a\0", 2, u"a", 1), -1);  // 0 may be ignored by the locale
    EXPECT_EQ(locale_equal_fast_path(u"\u00E9", 1, u"\u00E9", 1), 1);  // identical units
}

}  // namespace
}  // namespace wisp
