// WString and ByteString: sharing, copy on first change, sizing, growth and editing edges.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/wstring.h"
#include "platform/platform.h"

namespace wisp {
namespace {

std::string u8(const WString& s) { return to_utf8(s); }

TEST(WString, CopiesShareUntilChanged) {
    WString a(u"hello");
    WString b = a;
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_EQ(a.share_count(), 2);

    b.append(u" world");
    EXPECT_EQ(u8(a), "hello");
    EXPECT_EQ(u8(b), "hello world");
    EXPECT_EQ(a.share_count(), 1);

    struct Edit { const char* name; void (*change)(WString&); const char* result; };
    const Edit edits[] = {
        {"write", [](WString& s) { *s.mutable_data(1) = u'E'; }, "hEllo"},
        {"erase", [](WString& s) { s.erase(1, 2); }, "hlo"},
        {"insert", [](WString& s) { s.insert(0, u">", 1); }, ">hello"},
        {"resize", [](WString& s) { s.resize(2); }, "he"},
        {"clear", [](WString& s) { s.clear(); }, ""},
    };
    for (const Edit& e : edits) {
        WString copy = a;
        e.change(copy);
        EXPECT_EQ(u8(copy), e.result) << e.name;
        EXPECT_EQ(u8(a), "hello") << e.name;
    }
}

TEST(WString, Sizing) {
    WString empty;
    EXPECT_EQ(empty.capacity(), 8);
    EXPECT_EQ(empty.share_count(), 0);  // nothing allocated
    EXPECT_EQ(empty.c_str()[0], 0);
    EXPECT_EQ(ByteString().capacity(), 16);
    struct Case { const char16_t* text; int32_t capacity; };
    for (Case c : {Case{u"a", 8}, Case{u"abcdefg", 8}, Case{u"abcdefgh", 16}, Case{u"abcdefghi", 16}})
        EXPECT_EQ(WString(c.text).capacity(), c.capacity) << u8(WString(c.text));
}

TEST(WString, AppendsGrowGeometrically) {
    WString s;
    int reallocations = 0;
    const char16_t* last = nullptr;
    for (int i = 0; i < 1000000; ++i) {
        s.push_back(char16_t(u'a' + i % 26));
        if (s.c_str() != last) ++reallocations, last = s.c_str();
    }
    EXPECT_EQ(s.length(), 1000000);
    EXPECT_EQ(s[999999], char16_t(u'a' + 999999 % 26));
    EXPECT_LT(reallocations, 40);

    WString t(u"ab");
    t.append(t);  // from itself
    t.append(t.c_str() + 1, 2);
    EXPECT_EQ(u8(t), "ababba");
}

TEST(WString, EditingEdges) {
    struct Case { int32_t pos, count; const char* result; };
    const Case cases[] = {
        {0, 2, "cdef"},
        {4, WString::npos, "abcd"},
        {2, 100, "ab"},      // past the end: erased to the end
        {6, 1, "abcdef"},    // at the length: nothing
        {9, 1, "abcdef"},
        {-1, 1, "abcdef"},
        {1, 0, "abcdef"},
    };
    for (const Case& c : cases) {
        WString s(u"abcdef");
        s.erase(c.pos, c.count);
        EXPECT_EQ(u8(s), c.result) << c.pos << "," << c.count;
    }
    WString s(u"abc");
    EXPECT_EQ(s[3], 0);
    EXPECT_EQ(s[-1], 0);
    EXPECT_EQ(s.mutable_data(10), s.mutable_data() + 3);  // clamped to the terminator
    EXPECT_EQ(u8(s.substr(1)), "bc");
    EXPECT_EQ(u8(s.substr(5)), "");
    WString embedded(u"a\0b", 3);
    EXPECT_EQ(embedded.length(), 3);
    EXPECT_FALSE(embedded == WString(u"a"));
}

TEST(WString, AssignmentSharesOrReplaces) {
    WString a(u"one"), b(u"two");
    b = a;
    EXPECT_EQ(b.c_str(), a.c_str());
    WString& same = b;
    b = same;
    EXPECT_EQ(u8(b), "one");
    b = u"three";  // a shared target gets its own buffer
    EXPECT_EQ(u8(a), "one");
    EXPECT_EQ(u8(b), "three");
    WString moved = std::move(b);
    EXPECT_EQ(u8(moved), "three");
    EXPECT_TRUE(b.empty());
}

// Copies of every size up to past the inline limit, apart and overlapping either way, as memmove.
TEST(WString, MoveBytesIsMemmove) {
    for (size_t n = 0; n <= 80; ++n)
        for (int shift : {-3, 0, 3, 100}) {
            unsigned char ours[256], want[256];
            for (size_t i = 0; i < sizeof ours; ++i) ours[i] = want[i] = static_cast<unsigned char>(i * 7 + 1);
            detail::move_bytes(ours + 50 + shift, ours + 50, n);
            std::memmove(want + 50 + shift, want + 50, n);
            EXPECT_EQ(std::memcmp(ours, want, sizeof ours), 0) << n << " " << shift;
        }
}

// One-unit texts share a static block, which no change through any of them may reach.
TEST(WString, OneUnitTextsStayUnchanged) {
    WString a = WString::of_unit(u'x');
    WString b = WString(u"axb").substr(1, 1);
    EXPECT_EQ(a.c_str(), b.c_str());
    b.append(u"yz");
    WString c = a;
    c.mutable_data()[0] = u'q';
    WString d = a;
    d.resize(3);
    WString e = a;
    e.clear();
    EXPECT_EQ(u8(b), "xyz");
    EXPECT_EQ(u8(c), "q");
    EXPECT_EQ(d.length(), 3);
    EXPECT_TRUE(e.empty());
    EXPECT_EQ(u8(a), "x");
    EXPECT_EQ(u8(WString::of_unit(u'x')), "x");
    EXPECT_EQ(WString::of_unit(0x00E9), WString(u"\u00E9"));
}

// The in-process ASCII mapping against the system's: a leading non-ASCII unit sends the whole
// buffer to the system.
TEST(WString, AsciiCaseMatchesTheSystem) {
    for (bool upper : {true, false}) {
        WString system(u"\u00E9");
        WString ours;
        for (char16_t c = 0; c < 0x80; ++c) {
            system.push_back(c);
            ours.push_back(c);
        }
        if (upper) platform::upper_case(system.mutable_data(), system.length());
        else platform::lower_case(system.mutable_data(), system.length());
        EXPECT_EQ(ascii_case_prefix(ours.mutable_data(), ours.length(), upper), 128);
        EXPECT_EQ(ours, system.substr(1)) << (upper ? "upper" : "lower");
        WString mixed(u"ab\u00E9cD");
        EXPECT_EQ(ascii_case_prefix(mixed.mutable_data(), mixed.length(), upper), 2);
        EXPECT_EQ(mixed, WString(upper ? u"AB\u00E9cD" : u"ab\u00E9cD"));
    }
}

// The scans in groups against a plain one, at every start and length: units that differ from
// the sought one in the top bit or by one, 0 and 0xFFFF next to it, and matches in every unit
// of a group and in the overlapping last one.
TEST(WString, ScansMatchAPlainSearch) {
    const char16_t units[] = {u'a', 0,    0xFFFF, 0x8000, 0x8061, u'b', 0x0160, u'a', u'b', u'a', 0x0062, 1,
                              u'a', u'b', u'z', 0x8000, 0,      u'b', u'b',   u'b', u'b', 2,    u'a',   u'a',
                              3,    u'b', u'b', u'b',   u'b',   u'b', 4,      u'b', u'b', u'a', u'b'};
    const int32_t n = int32_t(std::size(units));
    const std::u16string_view all(units, size_t(n));
    for (int32_t from = 0; from < n; ++from)
        for (int32_t len = 0; from + len <= n; ++len) {
            std::u16string_view text = all.substr(size_t(from), size_t(len));
            for (char16_t c : {u'a', char16_t(0), char16_t(0xFFFF), char16_t(0x8000), char16_t(u'z')}) {
                size_t plain = text.find(c);
                EXPECT_EQ(find_unit(units + from, len, c), plain == text.npos ? -1 : int32_t(plain)) << from << " " << len;
                std::vector<int32_t> every;
                for (size_t i = 0; i < text.size(); ++i)
                    if (text[i] == c) every.push_back(int32_t(i));
                for (int32_t max : {n, 2}) {
                    int32_t got[std::size(units)];
                    int32_t count = find_unit_positions(units + from, len, c, got, max);
                    std::vector<int32_t> want(every.begin(), every.begin() + std::min<size_t>(every.size(), size_t(max)));
                    EXPECT_EQ(std::vector<int32_t>(got, got + count), want) << from << " " << len << " " << max;
                }
            }
            for (std::u16string_view search : {std::u16string_view(u"ab"), std::u16string_view(u"aba"),
                                               all.substr(11, 3), all.substr(0, 3)}) {
                size_t plain = text.find(search);
                EXPECT_EQ(find_units(units + from, len, search.data(), int32_t(search.size())),
                          plain == text.npos ? -1 : int32_t(plain)) << from << " " << len;
            }
        }
}

// Mapping while copying: letters at the edges of both ranges, a non-ASCII unit in a word or in
// the tail stops the mapping, and what follows it is copied as it stands.
TEST(WString, AsciiCaseCopy) {
    struct Case { const char16_t* from; bool upper; const char16_t* to; int32_t done; };
    const Case cases[] = {
        {u"@AZ[`az{", true, u"@AZ[`AZ{", 8},
        {u"@AZ[`az{", false, u"@az[`az{", 8},
        {u"abcdefg\u00E9hij", true, u"ABCDEFG\u00E9hij", 7},
        {u"ab\u00E9cdefgh", true, u"AB\u00E9cdefgh", 2},
        {u"ABCDEFGH\u0100", false, u"abcdefgh\u0100", 8},
        {u"abcdefghijklmnopqrstuvwxyz@[`{", true, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ@[`{", 30},
        {u"ABCDEFGHIJKLMNOPQRSTUVWXYZ@[`{", false, u"abcdefghijklmnopqrstuvwxyz@[`{", 30},
        {u"abcdefghijklmnopq\u00E9rst", true, u"ABCDEFGHIJKLMNOPQ\u00E9rst", 17},
        {u"abcdefghijklmnopqrstuvwxyz\u00E9", true, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ\u00E9", 26},
        {u"", true, u"", 0},
    };
    for (const Case& c : cases) {
        WString from(c.from);
        WString to = WString::of_length(from.length());
        EXPECT_EQ(ascii_case_copy(from.c_str(), to.mutable_data(), from.length(), c.upper), c.done);
        EXPECT_EQ(to, WString(c.to)) << u8(from);
        EXPECT_EQ(from, WString(c.from));
    }
}

}  // namespace
}  // namespace wisp
