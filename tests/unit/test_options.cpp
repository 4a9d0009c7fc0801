// The option descriptor language on a table of its own (text, ignored and alias entries, ranges
// without a default), and the real table's start values against its descriptors.
#include <gtest/gtest.h>

#include <string>

#include "builtins/options/option_table.h"
#include "frontend/keywords.h"

using namespace wisp;

namespace {

WString g_text = from_ascii("start");

void* text_field(RunOptions&) { return &g_text; }
void* key_delay(RunOptions& o) { return &o.keyDelay; }
void* mouse_delay(RunOptions& o) { return &o.mouseClickDelay; }

// Sorted by upper-case spelling, as the lookup needs.
constexpr OptionEntry kTable[] = {
    {"Both", "both", key_delay, "d5i*Chain"},
    {"Chain", "chain", mouse_delay, "r1,9*Ignored"},
    {"Ignored", "ignored", nullptr, "v"},
    {"Loop", "loop", key_delay, "i*Loop"},
    {"Text", "text", text_field, "D\"none\"S"},
};

TEST(Options, DescriptorLanguage) {
    RunOptions options;
    Variant result, value;
    auto set = [&](const char* name, const Variant* v) {
        return option_access(kTable, options, Variant::from_text(from_ascii(name)), v, result);
    };
    // Text entries: set, read, default keyword.
    value.set_text(from_ascii("abc"));
    EXPECT_TRUE(set("text", &value));
    EXPECT_EQ(to_utf8(result.text()), "start");
    EXPECT_EQ(to_utf8(g_text), "abc");
    Variant keyword;
    keyword.set_default_keyword();
    EXPECT_TRUE(set("TEXT", &keyword));
    EXPECT_EQ(to_utf8(g_text), "none");

    // An alias chain sets every entry; the result is the last entry's old value.
    value.set_int32(7);
    EXPECT_TRUE(set("both", &value));
    EXPECT_EQ(options.keyDelay, 7);
    EXPECT_EQ(options.mouseClickDelay, 7);
    // A range without a default refuses: the first entry of the chain changed, the second did not.
    value.set_int32(12);
    EXPECT_FALSE(set("both", &value));
    EXPECT_EQ(options.keyDelay, 12);
    EXPECT_EQ(options.mouseClickDelay, 7);
    value.set_int32(0);
    EXPECT_FALSE(set("chain", &value));
    EXPECT_EQ(options.mouseClickDelay, 7);
    // The ignored entry accepts anything.
    EXPECT_TRUE(set("ignored", &value));
    // A chain that comes back on itself ends as a failure instead of looping.
    EXPECT_FALSE(set("loop", &value));
}

TEST(Options, StartValuesAreTheDescriptorDefaults) {
    for (const OptionEntry& entry : option_table()) {
        RunOptions start, reset;
        Variant before, keyword, after;
        keyword.set_default_keyword();
        Variant name = Variant::from_text(from_ascii(entry.spelling));
        ASSERT_TRUE(option_access(option_table(), start, name, nullptr, before)) << entry.spelling;
        ASSERT_TRUE(option_access(option_table(), reset, name, &keyword, after)) << entry.spelling;
        ASSERT_TRUE(option_access(option_table(), reset, name, nullptr, after)) << entry.spelling;
        EXPECT_EQ(to_utf8(before.text()), to_utf8(after.text())) << entry.spelling;
        EXPECT_EQ(find_option(option_table(), from_ascii(entry.spelling)), int32_t(&entry - option_table().data()));
    }
}

}  // namespace
