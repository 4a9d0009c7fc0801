// The tokenizer: literals, names, strings and operators of one line, and the load-time pass.
#include "frontend/tokenizer.h"

#include <charconv>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/keywords.h"
#include "errors/error_codes.h"
#include "errors/error_report.h"
#include "frontend/error_sink.h"
#include "platform/platform.h"

namespace wisp {

namespace {

constexpr char16_t kEndOfFileChar = 0x1A;

bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool is_letter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool is_name_start(char16_t c) { return is_letter(c) || c == u'_'; }
bool is_name_char(char16_t c) { return is_name_start(c) || is_digit(c); }
bool is_exponent_letter(char16_t c) { return c == u'e' || c == u'E'; }

int hex_digit_value(char16_t c) {
    if (is_digit(c)) return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Characters that may follow a keyword.
bool ends_keyword(char16_t c) {
    switch (c) {
    case 0: case u' ': case u'\t': case u'(': case u')': case u',': case u'=': case u']': return true;
    default: return false;
    }
}

// Token keeps its column in 16 bits, so positions past 32767 are all stored as 32767.
int16_t column_of(int32_t index) { return int16_t(index < 0x7FFF ? index : 0x7FFF); }

// Keyword identifier of an upper-case name, or -1 (linear scan in identifier order).
int32_t find_keyword(const char16_t* name, int32_t n) {
    for (int32_t id = 0; id < kKeywordCount; ++id) {
        const char* k = keyword_spelling(id);
        int32_t i = 0;
        while (i < n && k[i] && char16_t(k[i]) == name[i]) ++i;
        // Both texts must end together, so a name that is just the beginning of a keyword does not
        // match. The comparison is exact, which is why callers pass the name upper-cased.
        if (i == n && k[i] == 0) return id;
    }
    return -1;
}

// Standard text-to-double conversion; a text without digits (".", ".e5") reads as 0.
double parse_double(const std::string& digits) {
    double value = 0;
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars leaves value unchanged when the number does not fit a double, so strtod has to
    // supply the result.
    if (r.ec == std::errc::result_out_of_range) value = std::strtod(digits.c_str(), nullptr);  // inf or 0
    else if (r.ec != std::errc()) value = 0;
    return value;
}

// Holds a pointer into the caller's text and a reference to its token list, so both must outlive
// the scanner. The closing zero bounds every scan: a unit further ahead is read only after the one
// before it proved nonzero. The literal, name and string handlers return 0 with pos_ past their
// token, or an error code.
class LineScanner {
public:
    LineScanner(const WString& text, const BuiltinLookup* lookup, bool lastLine, TokenLine& out)
        : s_(text.c_str()), lookup_(lookup), lastLine_(lastLine), out_(out.tokens) {}

    TokenizeStatus run() {
        out_.clear();
        for (;;) {
            while (is_ascii_blank(s_[pos_])) ++pos_;
            char16_t c = s_[pos_];
            if (c == 0) break;
            // Tolerated only as the sole character of the script's last line, which then yields
            // just TK_END; elsewhere outside a string it is illegal text.
            if (c == kEndOfFileChar && pos_ == 0 && s_[1] == 0 && lastLine_) break;
            int32_t code = 0;
            if (is_digit(c) || c == u'.') code = literal_or_member();
            else if (is_name_start(c)) code = identifier();
            else if (c == u'$') code = marked_name(TK_VARIABLE);
            else if (c == u'@') code = marked_name(TK_MACRO);
            else if (c == u'"' || c == u'\'') code = string_literal();
            else if (!operator_token(c)) code = fail_with_end(ERR_ILLEGAL_TEXT, pos_);
            if (code) return {code, errorColumn_};
        }
        push(TK_END, pos_);
        return {};
    }

private:
    const char16_t* s_;
    const BuiltinLookup* lookup_;
    bool lastLine_;
    std::vector<Token>& out_;
    int32_t pos_ = 0;
    int32_t errorColumn_ = -1;

    // The reference is good only until the next push, which may move the vector's storage, so
    // callers fill in the value at once.
    Token& push(TokenKind kind, int32_t column) {
        Token& t = out_.emplace_back();
        t.kind = kind;
        t.column = column_of(column);
        return t;
    }
    int32_t fail(int32_t code, int32_t column) {
        errorColumn_ = column;
        return code;
    }
    // Errors 5000 and 5002 leave the partial line closed by TK_END.
    int32_t fail_with_end(int32_t code, int32_t column) {
        push(TK_END, column);
        return fail(code, column);
    }

    int32_t name_end(int32_t from) const {
        while (is_name_char(s_[from])) ++from;
        return from;
    }
    WString upper_name(int32_t from, int32_t to) const {
        WString name(s_ + from, to - from);
        platform::upper_case(name.mutable_data(), name.length());
        return name;
    }

    // digit or '.': a numeric literal, else (on '.') a member name.
    int32_t literal_or_member() {
        // The number is tried first: ".5" and ".e5" are numbers, while ".name" fails there and
        // becomes a member. "12ab" fails too, but without a leading '.' it is an error.
        int32_t start = pos_;
        if (numeric_literal()) return 0;
        if (s_[start] != u'.') return fail_with_end(ERR_ILLEGAL_TEXT, start);
        int32_t end = name_end(start + 1);
        if (end == start + 1) return fail(ERR_MISSING_NAME, start);
        push(TK_MEMBER, start).text = WString(s_ + start + 1, end - start - 1);
        pos_ = end;
        return 0;
    }

    // Reads a literal at pos_ and advances past it; false (pos_ unchanged) when malformed.
    bool numeric_literal() {
        int32_t start = pos_;
        if (s_[start] == u'0' && (s_[start + 1] == u'x' || s_[start + 1] == u'X')) {
            int32_t p = start + 2;
            // The digits form a 32-bit pattern, so 0xFFFFFFFF becomes -1. Leading zeros count
            // towards the limit of eight digits.
            uint32_t bits = 0;
            for (int d; (d = hex_digit_value(s_[p])) >= 0; ++p) {
                if (p - start - 2 == 8) return false;  // a ninth digit
                bits = bits << 4 | uint32_t(d);
            }
            push(TK_INT32, start).i32 = int32_t(bits);
            pos_ = p;
            return true;
        }
        // needDigit is set by the exponent letter and cleared by a digit, so "1e" and "1e+" are
        // refused. A second '.' ends the literal: "1.2.3" gives 1.2 and then .3.
        bool point = false, exponent = false, digit = false, needDigit = false;
        int32_t p = start;
        for (;; ++p) {
            char16_t c = s_[p];
            if (is_digit(c)) { digit = true; needDigit = false; }
            else if (c == u'.' && !point && !exponent) point = true;
            else if (is_exponent_letter(c) && !exponent && (digit || point)) { exponent = true; needDigit = true; }
            else if ((c == u'+' || c == u'-') && exponent && is_exponent_letter(s_[p - 1])) {}
            else break;
        }
        char16_t stop = s_[p];
        // A letter or underscore directly behind the number refuses it, as in "12ab". After an
        // exponent another e merely ends it: "1e5e3" gives 1e5, and scanning goes on at e3.
        if (needDigit || (is_name_start(stop) && !(exponent && is_exponent_letter(stop)))) return false;
        if (point || exponent) {
            std::string ascii(s_ + start, s_ + p);  // only ASCII digits, '.', 'e', signs
            push(TK_DOUBLE, start).dbl = parse_double(ascii);
        } else {
            int64_t value = 0;
            for (int32_t i = start; i < p; ++i) {
                int d = s_[i] - u'0';
                // Comparing before multiplying keeps value from overflowing; too large a number
                // sticks at the maximum, so 9223372036854775808 is stored as 9223372036854775807.
                value = value > (INT64_MAX - d) / 10 ? INT64_MAX : value * 10 + d;
            }
            // A sign is a token of its own, so 2147483648 becomes TK_INT64 even after a minus.
            if (value <= INT32_MAX) push(TK_INT32, start).i32 = int32_t(value);
            else push(TK_INT64, start).i64 = value;
        }
        pos_ = p;
        return true;
    }

    // Keyword, built-in or user-function name.
    int32_t identifier() {
        int32_t start = pos_;
        int32_t end = name_end(start);
        // Keywords are looked up before built-ins, and a name found in neither becomes a user
        // function without a check that one exists. With no lookup, that holds for every name that
        // is not a keyword.
        WString name = upper_name(start, end);
        char16_t next = s_[end];
        int32_t keyword = find_keyword(name.c_str(), name.length());
        if (keyword >= 0) {
            if (!ends_keyword(next)) return fail(ERR_MISPLACED_NAME, start);
            push(TK_KEYWORD, start).i32 = keyword;
        } else {
            if (next != u'(' && !is_ascii_blank(next)) return fail(ERR_MISPLACED_NAME, start);
            int32_t row = lookup_ ? lookup_->find_builtin(name) : -1;
            if (row >= 0) push(TK_BUILTIN, start).i32 = row;
            else push(TK_USER_FUNCTION, start).text = std::move(name);
        }
        pos_ = end;
        return 0;
    }

    // `$name` or `@name`, upper-cased.
    int32_t marked_name(TokenKind kind) {
        int32_t start = pos_;
        // Digits may come first, so "$1a" yields the text "1A". The mark is left out of the text,
        // but the column points at it.
        int32_t end = name_end(start + 1);
        if (end == start + 1) return fail(ERR_MISSING_NAME, start);
        push(kind, start).text = upper_name(start + 1, end);
        pos_ = end;
        return 0;
    }

    // A quoted text; the quote written twice stands for itself.
    int32_t string_literal() {
        int32_t start = pos_;
        char16_t quote = s_[start];
        WString text;
        int32_t p = start + 1;
        for (;;) {
            // For "a""b" the first run adds a, the doubled quote adds one quote and is skipped
            // whole, and the next run adds b. The other kind of quote is ordinary text.
            int32_t run = p;
            while (s_[p] && s_[p] != quote) ++p;
            text.append(s_ + run, p - run);
            if (s_[p] == 0) return fail_with_end(ERR_UNTERMINATED_STRING, start);
            if (s_[p + 1] != quote) break;
            text.push_back(quote);
            p += 2;
        }
        push(TK_STRING, start).text = std::move(text);
        pos_ = p + 1;
        return 0;
    }

    // Operators: false when `c` is none.
    bool operator_token(char16_t c) {
        char16_t next = s_[pos_ + 1];
        TokenKind kind;
        int32_t length = 1;
        // The longer operator wins: "+=" is one token, while "+ =" with a blank between gives two.
        auto compound = [&](TokenKind plain, TokenKind assign) {
            if (next == u'=') { length = 2; return assign; }
            return plain;
        };
        switch (c) {
        case u',': kind = TK_COMMA; break;
        case u'(': kind = TK_OPEN_PAREN; break;
        case u')': kind = TK_CLOSE_PAREN; break;
        case u'[': kind = TK_OPEN_BRACKET; break;
        case u']': kind = TK_CLOSE_BRACKET; break;
        case u'^': kind = TK_CARET; break;
        case u'+': kind = compound(TK_PLUS, TK_PLUS_ASSIGN); break;
        case u'-': kind = compound(TK_MINUS, TK_MINUS_ASSIGN); break;
        case u'*': kind = compound(TK_STAR, TK_STAR_ASSIGN); break;
        case u'/': kind = compound(TK_SLASH, TK_SLASH_ASSIGN); break;
        case u'&': kind = compound(TK_AMPERSAND, TK_AMPERSAND_ASSIGN); break;
        case u'=': kind = compound(TK_EQUAL, TK_DOUBLE_EQUAL); break;
        case u'>': kind = compound(TK_GREATER, TK_GREATER_EQUAL); break;
        case u'<':
            if (next == u'>') { kind = TK_NOT_EQUAL; length = 2; }
            else kind = compound(TK_LESS, TK_LESS_EQUAL);
            break;
        default: return false;
        }
        push(kind, pos_);
        pos_ += length;
        return true;
    }
};

}  // namespace

TokenizeStatus scan_line(const WString& text, const BuiltinLookup* lookup, bool lastLine, TokenLine& out) {
    TokenizeStatus status = LineScanner(text, lookup, lastLine, out).run();
    // Links are made only for a complete line; after an error the tokens read so far stay
    // unlinked.
    if (status.code == 0) link_parentheses(out);
    return status;
}

void link_parentheses(TokenLine& line) {
    // Each '(' receives the distance in tokens to its ')': in "(())" the outer one gets 3 and the
    // inner one 1. It keeps -1 when nothing closes it, and a ')' with no open partner is passed
    // over.
    std::vector<int32_t> open;
    for (int32_t i = 0; i < line.size(); ++i) {
        Token& t = line.tokens[size_t(i)];
        if (t.kind == TK_OPEN_PAREN) {
            t.i32 = -1;
            open.push_back(i);
        } else if (t.kind == TK_CLOSE_PAREN && !open.empty()) {
            line.tokens[size_t(open.back())].i32 = i - open.back();
            open.pop_back();
        }
    }
}

int32_t tokenize_line(const ScriptImage& image, const WString& scriptPath, const WString& text,
                      int32_t lineNumber, TokenLine& out, TokenizeStatus* status) {
    // Script lines count from 1. With a number below 1 the text is never taken as the last line,
    // and an error is returned through the result and `status` without being shown.
    bool lastLine = lineNumber >= 1 && lineNumber == image.line_count();
    TokenizeStatus result = scan_line(text, image.builtinLookup, lastLine, out);
    if (status) *status = result;
    if (result.code == 0) return 0;
    if (lineNumber >= 1) {
        show_error(result.code, line_site(image, scriptPath, lineNumber, result.column), WString(),
                   image.consoleErrors, 0);
    }
    return 1;
}

bool tokenize_all_lines(ScriptImage& image, const WString& scriptPath) {
    // Token lines from an earlier pass or from read_token_stream are kept. Entry 0 exists even for
    // an empty script, so a non-empty list means the work is done.
    if (!image.tokenLines.empty()) return true;
    // The extra entry lets line n sit at index n.
    image.tokenLines.resize(size_t(image.line_count()) + 1);
    for (int32_t n = 1; n <= image.line_count(); ++n) {
        if (tokenize_line(image, scriptPath, image.lines[size_t(n - 1)].text, n, image.tokenLines[size_t(n)])) {
            // Clearing keeps a half-filled list from passing as finished on a later call.
            image.tokenLines.clear();
            return false;
        }
    }
    return true;
}

}  // namespace wisp
