// Writing a script image as the token stream of a compiled script.
#include "base/byte_io.h"
#include "builtins/table/builtin_table.h"
#include "frontend/directives.h"
#include "frontend/keywords.h"
#include "host/pack/packer.h"

namespace wisp {

namespace {

// Turns the tokens of a script image into the bytes of its script entry. StreamWriter collects
// them in one buffer, write_token encodes a single token, and write_token_stream puts the line
// count first and then goes line by line. After that count each item starts with a kind byte that
// fixes what follows.
class StreamWriter {
public:
    std::vector<uint8_t> bytes;

    void u8(uint8_t v) { bytes.push_back(v); }
    void le(uint64_t v, int size) { put_le(bytes, v, size); }
    void text(const WString& s) {
        uint32_t count = uint32_t(s.length());
        le(count, 4);
        // The low 16 bits of the count go along as an extra argument: 5 passes 5, 70000 passes
        // 4464.
        put_units(bytes, s, char16_t(count & 0xFFFF));
    }
    void entry(TokenKind kind, const WString& s) {
        u8(uint8_t(kind));
        text(s);
    }
};

void write_token(StreamWriter& out, const Token& token) {
    switch (token.kind) {
        // Spellings are stored instead of indexes, so the stream does not depend on the order of
        // the tables.
        case TK_KEYWORD: return out.entry(TK_STORED_KEYWORD, from_ascii(keyword_spelling(token.i32)));
        case TK_BUILTIN: return out.entry(TK_STORED_BUILTIN, from_ascii(builtin_row(token.i32).spelling));
        default: break;
    }
    out.u8(uint8_t(token.kind));
    // The range of the kind decides the payload: 20 takes eight bytes, 50 a text, and from 64 on
    // the kind byte stands alone.
    if (token.kind < 16) out.le(uint32_t(token.i32), 4);
    else if (token.kind < 32) out.le(uint64_t(token.i64), 8);
    else if (token.kind < 48) out.le(uint64_t(token.i64), 8);  // the double's bits
    else if (token.kind < 64) out.text(token.text);
}

WString directive_text(DirectiveId id) { return from_ascii(kDirectives[id].spelling); }

}  // namespace

std::vector<uint8_t> write_token_stream(const ScriptImage& image, const std::vector<WString>& startFunctions) {
    StreamWriter out;
    out.le(uint32_t(image.line_count()), 4);
    for (int32_t n = 1; n <= image.line_count(); ++n) {
        if (n == 1) {
            if (image.noTray) out.entry(TK_STORED_DIRECTIVE, directive_text(DIR_NO_TRAY));
            if (image.requireAdmin) out.entry(TK_STORED_DIRECTIVE, directive_text(DIR_REQUIRE_ADMIN));
            if (image.directiveFlagC) out.entry(TK_STORED_DIRECTIVE, directive_text(DIR_FLAG_C));
            for (const WString& name : startFunctions)
                out.entry(TK_STORED_DIRECTIVE, directive_text(DIR_ON_START) + u" " + name);
        }
        // No length or separator is added per line, so a line's end has to show from its tokens.
        for (const Token& token : image.tokenLines[size_t(n)].tokens) write_token(out, token);
    }
    // bytes is a member, which a plain return would copy.
    return std::move(out.bytes);
}

}  // namespace wisp
