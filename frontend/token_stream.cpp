// The token-stream reader of compiled scripts: bounds-checked decoding of lines of typed entries.
#include "frontend/token_stream.h"

#include <cstring>

#include "base/byte_io.h"
#include "frontend/directives.h"
#include "frontend/keywords.h"
#include "frontend/text_file.h"
#include "frontend/tokenizer.h"
#include "platform/platform.h"

namespace wisp {

namespace {

class StreamReader : public ByteReader {
public:
    using ByteReader::ByteReader;
    bool u8(uint8_t& v) { return take(&v, 1); }
    bool i32(int32_t& v) { return le(v); }
    bool i64(int64_t& v) { return le(v); }
    bool f64(double& v) {
        int64_t bits;
        if (!le(bits)) return false;
        std::memcpy(&v, &bits, sizeof v);
        return true;
    }
    bool text(WString& out) {
        int32_t count;
        return i32(count) && units(count, out, char16_t(count & 0xFFFF));
    }
};

bool is_known_kind(int kind) {
    switch (kind) {
        case TK_KEYWORD: case TK_BUILTIN: case TK_INT32: case TK_INT64: case TK_DOUBLE:
        case TK_STORED_KEYWORD: case TK_STORED_BUILTIN: case TK_MACRO: case TK_VARIABLE:
        case TK_USER_FUNCTION: case TK_MEMBER: case TK_STRING: case TK_STORED_DIRECTIVE:
            return true;
        default:
            return kind >= TK_COMMA && kind <= TK_AMPERSAND_ASSIGN;
    }
}

int32_t keyword_of(const WString& upper) {
    for (int32_t id = 0; id < kKeywordCount; ++id)
        if (upper == from_ascii(keyword_spelling(id))) return id;
    return -1;
}

// Decodes one entry after its kind byte into `token`; false for a broken entry.
bool read_payload(StreamReader& in, int kind, Token& token) {
    if (kind < 16) return in.i32(token.i32);
    if (kind < 32) return in.i64(token.i64);
    if (kind < 48) return in.f64(token.dbl);
    if (kind < 64) return in.text(token.text);
    return true;
}

// Resolves a keyword or built-in stored by name into its token.
bool resolve_name(const ScriptImage& image, Token& token) {
    WString upper = platform::upper_cased(token.text);
    if (token.kind == TK_STORED_KEYWORD) {
        token.i32 = keyword_of(upper);
        token.kind = TK_KEYWORD;
    } else {
        token.i32 = image.builtinLookup ? image.builtinLookup->find_builtin(upper) : -1;
        token.kind = TK_BUILTIN;
    }
    token.text = WString();
    return token.i32 >= 0;
}

}  // namespace

bool read_token_stream(ScriptImage& image, const uint8_t* data, size_t size, const WString& scriptPath) {
    StreamReader in(data, size);
    int32_t lineCount;
    // Every line takes at least its end entry, so a count beyond the bytes left is corrupt.
    if (!in.i32(lineCount) || lineCount < 0 || size_t(lineCount) > in.remaining()) return false;
    image.tokenLines.assign(1, TokenLine());
    TextFile noReader;  // directive entries carry single lines: comment blocks have nothing to read
    for (int32_t n = 0; n < lineCount; ++n) {
        TokenLine line;
        for (;;) {
            uint8_t kind;
            if (!in.u8(kind) || !(kind == TK_END || is_known_kind(kind))) return false;
            Token token;
            token.kind = TokenKind(kind);
            if (!read_payload(in, kind, token)) return false;
            if (kind == TK_STORED_DIRECTIVE) {
                int32_t lineInFile = n + 1;
                if (handle_directive(image, token.text, scriptPath, lineInFile, noReader) == DIRECTIVE_FAIL)
                    return false;
                continue;
            }
            if ((kind == TK_STORED_KEYWORD || kind == TK_STORED_BUILTIN) && !resolve_name(image, token)) return false;
            line.tokens.push_back(std::move(token));
            if (kind == TK_END) break;
        }
        link_parentheses(line);
        image.tokenLines.push_back(std::move(line));
    }
    return true;
}

}  // namespace wisp
