// The compiled-script token stream: payloads by kind range, names resolved, directives run, corrupt input refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/keywords.h"
#include "frontend/token_stream.h"

namespace wisp {
namespace {

// Builds a stream by hand, low byte first. Each call returns the stream itself, so a line can be
// written as one chain; i32(-7) appends F9 FF FF FF.
struct Stream {
    std::vector<uint8_t> bytes;
    Stream& i32(int32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    Stream& i64(int64_t v) {
        for (int i = 0; i < 8; ++i) bytes.push_back(uint8_t(uint64_t(v) >> (8 * i)));
        return *this;
    }
    Stream& kind(TokenKind k) {
        bytes.push_back(uint8_t(k));
        return *this;
    }
    // Writes the kind, the number of UTF-16 units, then each unit XORed with that number. For "If"
    // the count is 2, so 0x49 becomes 0x4B and 0x66 becomes 0x64, stored as 4B 00 64 00.
    Stream& text(TokenKind k, const std::u16string& s) {
        kind(k).i32(int32_t(s.size()));
        for (char16_t c : s) {
            char16_t x = char16_t(c ^ char16_t(s.size()));
            bytes.push_back(uint8_t(x));
            bytes.push_back(uint8_t(x >> 8));
        }
        return *this;
    }
};

// Knows only the upper-case "PRINT", so the stored "print" is found only when the reader changes
// its case first.
struct OneBuiltin : BuiltinLookup {
    std::vector<std::string> started;
    int32_t find_builtin(const WString& name) const override { return name == u"PRINT" ? 33 : -1; }
    void register_start_function(const WString& name) override { started.push_back(to_utf8(name)); }
};

TEST(TokenStream, DecodesEveryPayloadKind) {
    double d = 2.5;
    int64_t bits;
    // Copies the bits of the double. A cast would turn 2.5 into the integer 2.
    std::memcpy(&bits, &d, sizeof bits);
    Stream s;
    s.i32(2);
    s.text(TK_STORED_KEYWORD, u"If").kind(TK_INT32).i32(-7).text(TK_STORED_DIRECTIVE, u"#run-function-at-start go");
    s.kind(TK_INT64).i64(int64_t(1) << 40).kind(TK_DOUBLE).i64(bits).kind(TK_END);
    s.text(TK_STORED_BUILTIN, u"print").kind(TK_OPEN_PAREN).text(TK_STRING, u"h\u00E9").kind(TK_END);
    ScriptImage image;
    OneBuiltin lookup;
    image.builtinLookup = &lookup;
    ASSERT_TRUE(read_token_stream(image, s.bytes.data(), s.bytes.size(), WString(u"x.wsp")));
    // Two lines are stored but three entries expected, since entry 0 is unused and script lines
    // count from 1.
    ASSERT_EQ(image.tokenLines.size(), 3u);
    const TokenLine& a = image.tokenLines[1];
    // Six items were written for this line. The directive is run while reading and leaves no
    // token, so five remain.
    ASSERT_EQ(a.size(), 5);
    EXPECT_EQ(a[0].kind, TK_KEYWORD);
    EXPECT_EQ(a[0].i32, KW_IF);
    EXPECT_EQ(a[1].i32, -7);
    EXPECT_EQ(a[2].i64, int64_t(1) << 40);
    EXPECT_EQ(a[3].dbl, 2.5);
    EXPECT_EQ(a[4].kind, TK_END);
    const TokenLine& b = image.tokenLines[2];
    EXPECT_EQ(b[0].kind, TK_BUILTIN);
    EXPECT_EQ(b[0].i32, 33);
    EXPECT_EQ(b[2].text, WString(u"h\u00E9"));
    EXPECT_EQ(lookup.started, std::vector<std::string>{"GO"});  // names are upper-cased for lookup
}

// Each stream breaks one rule and must be refused. The good stream ends with the two bytes of "A"
// and TK_END: dropping three bytes leaves a text count of 1 with no text behind it, dropping one
// leaves the line without its end. The count 0x7FFFFFFF would also overflow int32 when doubled to
// bytes.
TEST(TokenStream, RefusesCorruptStreams) {
    Stream good;
    good.i32(1).text(TK_VARIABLE, u"A").kind(TK_END);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"line count beyond the data", Stream().i32(1000).kind(TK_END).bytes},
        {"negative line count", Stream().i32(-1).bytes},
        {"cut inside a text", std::vector<uint8_t>(good.bytes.begin(), good.bytes.end() - 3)},
        {"missing end of line", std::vector<uint8_t>(good.bytes.begin(), good.bytes.end() - 1)},
        {"text count beyond the data", Stream().i32(1).kind(TK_STRING).i32(0x7FFFFFFF).kind(TK_END).bytes},
        {"unknown kind", Stream().i32(1).kind(TokenKind(100)).kind(TK_END).bytes},
        {"unknown keyword", Stream().i32(1).text(TK_STORED_KEYWORD, u"NOPE").kind(TK_END).bytes},
        {"unknown built-in", Stream().i32(1).text(TK_STORED_BUILTIN, u"NOPE").kind(TK_END).bytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptImage image;
        EXPECT_FALSE(read_token_stream(image, c.bytes.data(), c.bytes.size(), WString(u"x.wsp")));
    }
    // The uncut stream is accepted, so the two cut rows fail because of the cut and not for some
    // other reason.
    ScriptImage image;
    EXPECT_TRUE(read_token_stream(image, good.bytes.data(), good.bytes.size(), WString(u"x.wsp")));
}

}  // namespace
}  // namespace wisp
