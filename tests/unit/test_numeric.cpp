// The random generator, the integer ranges of the random built-in, the object test, the macro
// lookup, and the OS-record texts of the macros.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "builtins/api.h"
#include "engine/macro_values.h"
#include "builtins/numeric/random.h"
#include "engine/macros.h"
#include "engine/script_runner.h"
#include "engine/variables.h"
#include "tests/unit/builtin_call.h"

namespace wisp {
namespace {

Variant int_arg(int32_t v) { return Variant::from_int32(v); }

using testing_support::call;

TEST(RandomGenerator, MatchesTheReferenceSequence) {
    // These are the known outputs of the 32-bit Mersenne Twister, MT19937, for its default seed
    // 5489.
    RandomGenerator g;
    g.seed(5489);
    EXPECT_EQ(g.next_word(), 3499211612u);
    // One word is already drawn, and the loop draws 9,998 more, so the check below sees number
    // 10,000.
    for (int i = 2; i < 10000; ++i) g.next_word();
    EXPECT_EQ(g.next_word(), 4123659995u);  // the 10000th output
    // Seeding again after many draws must restart the sequence fully, including the position
    // within the generator's state.
    g.seed(5489);
    EXPECT_EQ(g.next_word(), 3499211612u);
}

// Ranges below 0x7FFFFFF include their maximum; from there on they exclude it.
TEST(RandomBuiltin, IntegerRangesAroundTheInclusiveLimit) {
    ScriptRunner runner;
    struct Case {
        int32_t min, max;
        // The number of different results expected. From 0 to 0x7FFFFFE the maximum counts, giving
        // 0x7FFFFFF values; from 0 to 0x7FFFFFF it does not, which gives the same number.
        uint32_t modulus;
    };
    const Case cases[] = {
        {1, 6, 6},
        {-3, -1, 3},
        {0, 0x7FFFFFE, 0x7FFFFFF},
        {0, 0x7FFFFFF, 0x7FFFFFF},
        {-5, 0x7FFFFFFA, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        // The built-in and the reference start from the same seed and advance together, so the
        // built-in must use exactly one word per call. An extra draw would put later comparisons
        // out of step.
        call(runner, BuiltinRole::math_random_seed, {int_arg(77)});
        RandomGenerator reference;
        reference.seed(77);
        for (int i = 0; i < 50; ++i) {
            Variant r = call(runner, BuiltinRole::math_random, {int_arg(c.min), int_arg(c.max), int_arg(1)});
            ASSERT_TRUE(r.is(VariantKind::Int32));
            // The lowest bit of the word is dropped before the remainder is taken. For 1 to 6, a
            // word of 13 gives 13 >> 1 = 6, 6 % 6 = 0, and so the result 1. The sum is 64 bits
            // wide and cannot overflow.
            int64_t expected = int64_t(c.min) + (reference.next_word() >> 1) % c.modulus;
            EXPECT_EQ(r.int32_payload(), expected) << c.min << ".." << c.max;
        }
    }
}

TEST(TypeTests, ObjectMeansANonNullInterfaceVariant) {
    // The operations are registered for the kind as a whole, not for one value, so they have to be
    // in place before the first value of this kind is made. Copy and delete both work on a plain
    // 16-byte array.
    install_foreign_kind(VariantKind::ComVariant,
                         ForeignKindOps{
                             [](const void* r) -> void* { return std::memcpy(new char[16], r, 16); },
                             [](void* r) { delete[] static_cast<char*>(r); },
                             nullptr,
                         });
    auto com = [](uint16_t type, uintptr_t pointer) {
        // The record follows the layout of a Windows VARIANT: the type in the first two bytes and
        // the pointer from byte 8. It must come from new char[], to match the delete[] registered
        // above.
        char* record = new char[16]();
        std::memcpy(record, &type, sizeof type);
        std::memcpy(record + 8, &pointer, sizeof pointer);
        Variant v;
        v.set_foreign(VariantKind::ComVariant, record);
        return v;
    };
    ScriptRunner runner;
    auto is_object = [&](Variant v) { return call(runner, BuiltinRole::value_is_object, {v}).to_int32(); };
    // The address 0x1000 is no real object, so the built-in may look at the pointer's value but
    // must not follow it. The cases below change the type or the pointer alone, showing that both
    // count.
    EXPECT_EQ(is_object(com(9, 0x1000)), 1);   // dispatch
    EXPECT_EQ(is_object(com(13, 0x1000)), 1);  // unknown
    EXPECT_EQ(is_object(com(9, 0)), 0);
    EXPECT_EQ(is_object(com(3, 0x1000)), 0);   // a number
    EXPECT_EQ(is_object(int_arg(9)), 0);
    // The empty operations go in last, because the values made above are copied and freed through
    // the earlier ones.
    install_foreign_kind(VariantKind::ComVariant, ForeignKindOps{});
}

// What a macro writes into the caller's value, and what it leaves alone.
TEST(MacroLookup, KindsFallbackAndUntouchedResults) {
    ScriptRunner runner;
    runner.set_extended(Variant::from_text(WString(u"why")));
    Variant v;
    ASSERT_TRUE(macro_evaluate(runner, WString(u"EXTENDED"), v));
    EXPECT_TRUE(v.is_string());
    EXPECT_EQ(to_utf8(v.text()), "why");

    // The 7 is a marker: the lookup reports success here, yet the caller's value must come back
    // unchanged. The next case expects the same unchanged value together with a failed lookup.
    v = Variant::from_int32(7);  // the reserved macros compute nothing
    ASSERT_TRUE(macro_evaluate(runner, WString(u"RESERVED1"), v));
    EXPECT_TRUE(v.is(VariantKind::Int32) && v.int32_payload() == 7);

    v = Variant::from_int32(7);  // neither a macro nor a special variable
    EXPECT_FALSE(macro_evaluate(runner, WString(u"EVENTVALUE"), v));
    EXPECT_TRUE(v.is(VariantKind::Int32) && v.int32_payload() == 7);

    Variant stored;
    stored.set_double(2.5);
    // The variable is stored with the @ in its name, while the lookup is given the name without
    // it.
    runner.variables->set(LOOKUP_GLOBAL, 0, stored, WString(u"@EVENTVALUE"));
    ASSERT_TRUE(macro_evaluate(runner, WString(u"EVENTVALUE"), v));
    EXPECT_TRUE(v.is(VariantKind::Double) && v.double_payload() == 2.5);
    EXPECT_FALSE(macro_evaluate(runner, WString(u"@EVENTVALUE"), v));  // the marker is not part of the name
}

TEST(OsMacroTexts, ReleaseFromTheFirstExactFlag) {
    struct Case {
        // A pointer to member lets each row name the one flag that the loop sets.
        bool OsVersionInfo::*flag;
        bool embedded;
        const char* text;
    };
    const Case cases[] = {
        {&OsVersionInfo::is2008R2, false, "WIN_2008R2"}, {&OsVersionInfo::is7, false, "WIN_7"},
        {&OsVersionInfo::is2008, false, "WIN_2008"},     {&OsVersionInfo::isVista, false, "WIN_VISTA"},
        {&OsVersionInfo::is2003, false, "WIN_2003"},     {&OsVersionInfo::isXP, false, "WIN_XP"},
        {&OsVersionInfo::isXP, true, "WIN_XPe"},            {&OsVersionInfo::is2000, false, "WIN_2000"},
        {&OsVersionInfo::is61OrLater, false, "UNKNOWN"},
    };
    for (const Case& c : cases) {
        // A new record for each case keeps a flag set by an earlier row from affecting this one.
        // XP appears twice because the embedded mark changes its text.
        OsVersionInfo v;
        v.*c.flag = true;
        v.embedded = c.embedded;
        EXPECT_EQ(to_utf8(WString(os_release_text(v))), c.text);
    }
    OsVersionInfo both;  // the order decides when two flags are set
    // Windows 7 comes before XP in the order of the tests, so its text is the one expected.
    both.is7 = both.isXP = true;
    EXPECT_EQ(to_utf8(WString(os_release_text(both))), "WIN_7");
}

TEST(OsMacroTexts, ArchitecturesAndHexDigits) {
    // The numbers are the processor architecture codes of Windows. 5 is a real code too, for ARM,
    // but has no text of its own here.
    EXPECT_EQ(to_utf8(WString(architecture_text(0))), "X86");
    EXPECT_EQ(to_utf8(WString(architecture_text(6))), "IA64");
    EXPECT_EQ(to_utf8(WString(architecture_text(9))), "X64");
    EXPECT_EQ(to_utf8(WString(architecture_text(5))), "UNKNOWN");
    // The result is always four digits wide: leading zeros stay, letters are upper case, and zero
    // gives 0000 rather than an empty text.
    EXPECT_EQ(to_utf8(four_hex_digits(0x0409)), "0409");
    EXPECT_EQ(to_utf8(four_hex_digits(0xABCD)), "ABCD");
    EXPECT_EQ(to_utf8(four_hex_digits(0)), "0000");
}

}  // namespace
}  // namespace wisp
