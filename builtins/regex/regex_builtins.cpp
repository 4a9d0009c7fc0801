// Regular-expression built-ins: testing, extracting and collecting matches, and replacing them.
#include <vector>

#include "builtins/regex/pattern.h"
#include "builtins/strings/string_builtins.h"
#include "values/array_block.h"

namespace wisp {

namespace {

using Args = std::span<Variant>;

// Error value of an execution that ran out of its match limit.
constexpr int32_t kMatchLimitError = 3;

// Compiles the pattern argument; on a syntax error records error 2 and the 1-based position.
bool compile_arg(RegexMatcher& m, const Variant& pattern, CallOutcome& out) {
    // Success leaves the outcome untouched, so callers only have to set their own result value
    // when this returns false.
    if (m.compile(pattern.text())) return true;
    out.error = 2;
    // The matcher reports a 0-based character position, so an error at position 3 is handed to the
    // script as 4.
    out.set_extended(m.error_position() + 1);
    return false;
}

// The list has exactly one element per text, starting at index 0 with no count element in front.
void set_list(Variant& v, const std::vector<WString>& items) {
    ArrayBlock& list = make_list(v, int32_t(items.size()));
    for (size_t i = 0; i < items.size(); ++i) list.element(int32_t(i)).set_text(items[i]);
}

// The groups a match contributes in modes 1 and 3: groups 1 and up, or the whole match alone.
void append_groups(const RegexMatcher& m, int32_t count, std::vector<WString>& items) {
    // The new total is checked before anything is pushed: with 10 items collected, a match with
    // count 3 adds groups 1 and 2, so 12 is checked.
    check_element_count(int64_t(items.size()) + (count == 1 ? 1 : count - 1));
    // A count of 1 means that no capturing group took part, either because the pattern has none or
    // because they were all skipped.
    if (count == 1) { items.push_back(m.group_text(0)); return; }
    for (int32_t i = 1; i < count; ++i) items.push_back(m.group_text(i));
}

// Modes 0 to 2 run one search and modes 3 and 4 collect every match; a mode outside 0 to 4 is
// treated as 0.
void regex_match(Args a, Variant& r, CallOutcome& out) {
    int32_t mode = int_arg(a, 2, 0);
    if (mode < 0 || mode > 4) mode = 0;
    int32_t offset = int_arg(a, 3, 1);
    RegexMatcher m;
    if (!compile_arg(m, a[1], out)) { r.set_int32(0); return; }
    m.set_subject(a[0].text());
    // The script's offset counts characters from 1, so 5 becomes character 4; the unit part stays
    // -1 for the matcher to work out.
    TextPosition pos{offset < 1 ? 0 : offset - 1, -1};
    std::vector<WString> items;
    bool found = false;
    if (mode <= 2) {
        int32_t count = m.next_match(pos, false);
        found = count > 0;
        if (mode == 0) {
            r.set_int32(found ? 1 : 0);
        } else if (found) {
            if (mode == 1) append_groups(m, count, items);
            else for (int32_t i = 0; i < count; ++i) items.push_back(m.group_text(i));
            set_list(r, items);
            // The position now stands at the end of the match but may lack its character part.
            // After a three-character match at the start the extended value is 4, which can be
            // passed back as the next offset.
            m.resolve(pos);
            out.set_extended(pos.chars + 1);
        } else if (mode == 1) {
            // Only mode 1 writes 0 when nothing matches; modes 2, 3 and 4 leave the result as it
            // was passed in.
            r.set_int32(0);
        }
    } else {
        std::vector<Variant> matches;  // mode 4: one array per match
        // The loop ends when the count is 0; global mode is what keeps an empty match from being
        // found at the same place forever.
        for (int32_t count; (count = m.next_match(pos, true)) > 0;) {
            found = true;
            // Mode 3 puts the groups of all matches into one flat list, so two groups matched
            // three times can give six items.
            if (mode == 3) { append_groups(m, count, items); continue; }
            check_element_count(int64_t(matches.size()) + 1);
            std::vector<WString> groups;
            for (int32_t i = 0; i < count; ++i) groups.push_back(m.group_text(i));
            set_list(matches.emplace_back(), groups);
        }
        if (mode == 3 && found) set_list(r, items);
        if (mode == 4 && found) {
            ArrayBlock& list = make_list(r, int32_t(matches.size()));
            for (size_t i = 0; i < matches.size(); ++i) list.element(int32_t(i)) = std::move(matches[i]);
        }
    }
    // The match limit takes precedence over "not found", and matches collected before it was hit
    // stay in the result. Mode 0 reports no match through its result alone.
    if (m.limit_exceeded()) out.error = kMatchLimitError;
    else if (!found && mode != 0) out.error = 1;
}

// A replacement text split into literal pieces and group references.
struct Replacement {
    struct Piece {
        WString literal;
        int32_t group = -1;  // >= 0: a reference
    };
    std::vector<Piece> pieces;
    int32_t references = 0;

    // One pass over the text collects literal units until a reference interrupts them, so
    // expanding a match later needs no parsing.
    explicit Replacement(const WString& text) {
        const char16_t* p = text.c_str();
        int32_t n = text.length();
        WString literal;
        auto digits = [&](int32_t& i) {  // reads a decimal number; saturates far above any group
            int64_t v = 0;
            // The test comes before the multiplication, so the 64-bit value cannot overflow;
            // further digits are still consumed, which leaves the index after the whole number.
            for (; i < n && p[i] >= u'0' && p[i] <= u'9'; ++i)
                if (v < 0x7FFFFFFF) v = v * 10 + (p[i] - u'0');
            return int32_t(v > 0x7FFFFFFF ? 0x7FFFFFFF : v);
        };
        // The pending literal is stored first to keep the order: "a$1b" becomes literal a, group
        // 1, literal b.
        auto reference = [&](int32_t group) {
            if (!literal.empty()) pieces.push_back({literal, -1});
            literal = WString();
            pieces.push_back({WString(), group});
            ++references;
        };
        auto is_digit = [&](int32_t i) { return i < n && p[i] >= u'0' && p[i] <= u'9'; };
        for (int32_t i = 0; i < n;) {
            char16_t c = p[i];
            if (c == u'\\') {
                // An escaped dollar becomes plain text, so "\$1" yields "$1" and no reference.
                if (i + 1 < n && (p[i + 1] == u'\\' || p[i + 1] == u'$')) { literal.push_back(p[i + 1]); i += 2; }
                else if (is_digit(i + 1)) { ++i; reference(digits(i)); }
                else ++i;  // dropped; the next unit is read normally
                continue;
            }
            // All digits that follow belong to the number: "$12" is group 12, never group 1
            // followed by a 2.
            if (c == u'$' && is_digit(i + 1)) { ++i; reference(digits(i)); continue; }
            // Braces separate a reference from a digit after it, as in "${1}0". Without the
            // closing brace nothing is consumed here and the dollar is copied as text.
            if (c == u'$' && i + 1 < n && p[i + 1] == u'{' && is_digit(i + 2)) {
                int32_t j = i + 2;
                int32_t group = digits(j);
                if (j < n && p[j] == u'}') { reference(group); i = j + 1; continue; }
            }
            literal.push_back(c);
            ++i;
        }
        if (!literal.empty()) pieces.push_back({literal, -1});
    }

    // A reference to a group that took no part, or whose number is too high, adds nothing, because
    // group_text returns an empty text for it.
    void expand(const RegexMatcher& m, WString& out) const {
        for (const Piece& piece : pieces) {
            if (piece.group < 0) out.append(piece.literal);
            else out.append(m.group_text(piece.group));
        }
    }
};

void regex_substitute(Args a, Variant& r, CallOutcome& out) {
    const WString& text = a[0].text();
    RegexMatcher m;
    if (!compile_arg(m, a[1], out)) { r.set_text(text); return; }
    // The pattern is compiled before this exit, so a syntax error is reported even for an empty
    // subject.
    if (text.empty()) { r.set_text(WString()); return; }
    int32_t count = int_arg(a, 3, 0);
    Replacement replacement(a[2].text());
    m.set_subject(text);
    WString built;
    int32_t copied = 0, made = 0, start = 0, end = 0;
    TextPosition pos{0, 0};
    // The count is tested first, so no further search runs once the requested number is reached;
    // zero or a negative count means no limit.
    while ((count <= 0 || made < count) && m.next_match(pos, true) > 0 && m.group_bounds(0, start, end)) {
        if (made == 0) built.reserve(text.length());
        // Copies the text between the previous match and this one. For "ab1cd2" and a digit
        // pattern, the first pass copies "ab" and the second "cd".
        built.append(text.c_str() + copied, start - copied);
        replacement.expand(m, built);
        copied = end;
        ++made;
    }
    if (made) {
        built.append(text.c_str() + copied, text.length() - copied);
        r.set_text(std::move(built));
    } else {
        r.set_text(text);
    }
    // Each replacement counts once per reference, or once if it has none: 3 matches with "$1-$2"
    // give 6. The product is formed in 64 bits and capped to fit the extended value.
    int64_t references = int64_t(made) * (replacement.references ? replacement.references : 1);
    out.set_extended(int32_t(references > 0x7FFFFFFF ? 0x7FFFFFFF : references));
    if (m.limit_exceeded()) out.error = kMatchLimitError;
}

constexpr TextBinding kRegexOperations[] = {
    {BuiltinRole::regex_match, regex_match},
    {BuiltinRole::regex_substitute, regex_substitute},
};

}  // namespace

std::span<const TextBinding> regex_operations() { return kRegexOperations; }

void install_regex_builtins() {
    // The bindings are generated from the same table that regex_operations() exposes, so a new row
    // there reaches both.
    static constexpr auto bindings =
        text_bindings<kRegexOperations>(std::make_index_sequence<std::size(kRegexOperations)>());
    install_builtins(BuiltinGroup::regex, bindings);
}

}  // namespace wisp
