// The regular-expression layer: pattern cache, match context with limits, and match iteration.
#include "builtins/regex/pattern.h"

#include <pcre2.h>

#include <array>
#include <string_view>
#include <vector>

namespace wisp {

// Translates script patterns for PCRE2 and runs them over a subject. compile() takes a pattern
// from a shared most-recently-used cache or rewrites and compiles it, and set_subject() supplies
// the text; both must have been called before matching. next_match() then moves a position from
// match to match through execute(), and group_bounds() and group_text() read the offsets of the
// last run. Matching uses a repaired copy of equal length, so its offsets also fit the original
// text. A shared_ptr keeps a pattern alive after the cache drops it.
struct CompiledPattern {
    WString source;
    uint32_t flags = 0;
    pcre2_code* code = nullptr;
    int32_t groups = 0;
    // The object owns the code, so it must not be copied: two copies would free it twice.
    ~CompiledPattern() { pcre2_code_free(code); }
};

namespace {

constexpr uint32_t kMatchLimit = 10'000'000;   // backtracking steps per execution
constexpr uint32_t kHeapLimitKiB = 64 * 1024;  // interpreter back-tracking memory
constexpr size_t kJitStackMin = 32 * 1024;
constexpr size_t kJitStackMax = 4 * 1024 * 1024;
constexpr size_t kCacheSize = 16;

bool is_high(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The text with every unpaired surrogate replaced by U+FFFD (same length); shares when valid.
WString valid_utf16(const WString& s) {
    const char16_t* p = s.c_str();
    int32_t n = s.length();
    WString out;
    bool repaired = false;
    for (int32_t i = 0; i < n; ++i) {
        char16_t c = p[i];
        if (c < 0xD800 || c > 0xDFFF) continue;
        if (is_high(c) && i + 1 < n && is_low(p[i + 1])) { ++i; continue; }
        // Copies only at the first bad unit; p still reads from s, which is not modified.
        if (!repaired) { out = WString(p, n); repaired = true; }
        out.mutable_data()[i] = 0xFFFD;
    }
    return repaired ? out : s;
}

// A surrogate pair counts as one character, an unpaired half also as one: `a` followed by a pair
// is 3 units but 2 characters.
int32_t chars_in(const char16_t* p, int32_t n) {
    int32_t chars = 0;
    for (int32_t i = 0; i < n; ++i, ++chars)
        if (is_high(p[i]) && i + 1 < n && is_low(p[i + 1])) ++i;
    return chars;
}

// A pattern of the language in the library's dialect, with the pattern position of each unit.
struct LibraryPattern {
    WString text;
    std::vector<int32_t> origin;  // one entry per unit of `text`, plus one for its end
};

bool is_class_escape(char16_t c) { return std::u16string_view(u"dDsSwWhHvVpP").find(c) != std::u16string_view::npos; }

// The language reads a hyphen next to a class escape inside a character class as a literal
// (`[\w-.]`, `[a-\d]`, `[[:alpha:]-z]`); the library refuses it, so it is escaped. `(*UTF8)`
// among the leading options is the library's `(*UTF)`. Everything else is passed on as it stands.
LibraryPattern library_pattern(const WString& pattern) {
    LibraryPattern out;
    const char16_t* p = pattern.c_str();
    int32_t n = pattern.length(), i = 0;
    // Copies units together with their positions and stops at the end of the pattern, so the
    // unterminated constructs below need no checks of their own.
    auto copy = [&](int32_t count) {
        for (; count > 0 && i < n; --count, ++i) {
            out.text.push_back(p[i]);
            out.origin.push_back(i);
        }
    };
    auto at = [&](int32_t k, char16_t c) { return k < n && p[k] == c; };
    auto class_escape_at = [&](int32_t k) {
        return (at(k, u'\\') && k + 1 < n && is_class_escape(p[k + 1])) || (at(k, u'[') && at(k + 1, u':'));
    };
    while (at(i, u'(') && at(i + 1, u'*')) {
        if (pattern.substr(i, 7) == WString(u"(*UTF8)")) {
            // Dropping the 8 shifts the text against the pattern: the closing parenthesis is unit
            // 5 of the output, but its origin is 6.
            copy(5);  // "(*UTF"
            ++i;      // the "8"
            copy(1);
            continue;
        }
        while (i < n && p[i] != u')') copy(1);
        copy(1);
    }
    bool inClass = false, afterClassEscape = false;
    while (i < n) {
        char16_t c = p[i];
        bool classEscape = false;
        // Must be tested before the general backslash case, because brackets and hyphens between
        // \Q and \E are literal and must not change inClass.
        if (c == u'\\' && at(i + 1, u'Q')) {  // quoted up to \E
            copy(2);
            while (i < n && !(p[i] == u'\\' && at(i + 1, u'E'))) copy(1);
            copy(2);
        } else if (c == u'\\') {
            classEscape = inClass && class_escape_at(i);
            // \p and \P take an argument, either {name} or a single letter; it belongs to the
            // escape, so a hyphen counts as adjacent only after it.
            bool property = classEscape && (p[i + 1] == u'p' || p[i + 1] == u'P');
            copy(2);
            if (property && at(i, u'{')) {
                while (i < n && p[i] != u'}') copy(1);
                copy(1);
            } else if (property) {
                copy(1);
            }
        } else if (!inClass && c == u'[') {
            inClass = true;
            copy(1);
            if (at(i, u'^')) copy(1);
            if (at(i, u']')) copy(1);  // a leading ']' is a member
        } else if (inClass && c == u'[' && at(i + 1, u':')) {  // [:name:]
            int32_t start = i;
            copy(2);
            while (i < n && !(p[i] == u':' && at(i + 1, u']'))) copy(1);
            copy(2);
            // Needs something between the colons: `[::]` is exactly 4 units long and does not
            // count.
            classEscape = i - start > 4;
        } else if (inClass && c == u']') {
            inClass = false;
            copy(1);
        } else if (inClass && c == u'-' && (afterClassEscape || class_escape_at(i + 1))) {
            // `[\w-.]` becomes `[\w\-.]`. The added backslash shares the hyphen's origin, so error
            // positions still point into the pattern as written.
            out.text.push_back(u'\\');
            out.origin.push_back(i);
            copy(1);
        } else {
            copy(1);
        }
        // Renewed on each pass, so only the item directly before a hyphen counts.
        afterClassEscape = classEscape;
    }
    // An error may be reported at the very end of the text, so that offset needs an origin too.
    out.origin.push_back(n);
    return out;
}

// The match context shared by every execution: limits and the JIT stack.
pcre2_match_context* match_context() {
    static pcre2_match_context* context = [] {
        pcre2_match_context* c = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(c, kMatchLimit);
        pcre2_set_heap_limit(c, kHeapLimitKiB);
        // If no stack can be created, the library's own default stack is used. As there is only
        // one, two threads must not execute through this context at the same time.
        if (pcre2_jit_stack* stack = pcre2_jit_stack_create(kJitStackMin, kJitStackMax, nullptr))
            pcre2_jit_stack_assign(c, nullptr, stack);
        return c;
    }();
    return context;
}

// Most recently used first.
std::array<std::shared_ptr<CompiledPattern>, kCacheSize>& pattern_cache() {
    static std::array<std::shared_ptr<CompiledPattern>, kCacheSize> cache;
    return cache;
}

std::shared_ptr<CompiledPattern> cached_pattern(const WString& source, uint32_t flags) {
    auto& cache = pattern_cache();
    // Entries fill the array from the front without gaps, so the first empty slot ends the search.
    for (size_t i = 0; i < cache.size() && cache[i]; ++i) {
        if (cache[i]->flags != flags || !(cache[i]->source == source)) continue;
        std::shared_ptr<CompiledPattern> hit = cache[i];
        // Moves the hit to the front: with A B C and a hit on C, the order becomes C A B.
        for (size_t j = i; j > 0; --j) cache[j] = std::move(cache[j - 1]);
        cache[0] = hit;
        return hit;
    }
    return nullptr;
}

void remember_pattern(const std::shared_ptr<CompiledPattern>& p) {
    auto& cache = pattern_cache();
    // Shifts everything back by one, which drops the least recently used pattern once the cache is
    // full.
    for (size_t j = cache.size() - 1; j > 0; --j) cache[j] = std::move(cache[j - 1]);
    cache[0] = p;
}

bool is_limit_error(int rc) {
    return rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
           rc == PCRE2_ERROR_JIT_STACKLIMIT;
}

pcre2_match_data* data_of(void* p) { return static_cast<pcre2_match_data*>(p); }

}  // namespace

RegexMatcher::RegexMatcher() = default;

RegexMatcher::~RegexMatcher() { pcre2_match_data_free(data_of(matchData_)); }

bool RegexMatcher::compile(const WString& pattern, uint32_t flags) {
    // Match data is sized for one pattern's groups, so it cannot be kept for the next pattern.
    pcre2_match_data_free(data_of(matchData_));
    matchData_ = nullptr;
    pattern_ = cached_pattern(pattern, flags);
    errorPosition_ = -1;
    if (!pattern_) {
        // Surrogates are repaired first because PCRE2_NO_UTF_CHECK below turns off the library's
        // own check.
        LibraryPattern library = library_pattern(valid_utf16(pattern));
        const WString& valid = library.text;
        // \C could end a match inside a surrogate pair, and the next execution must not start there.
        uint32_t options = PCRE2_UTF | PCRE2_NO_UTF_CHECK | PCRE2_NEVER_BACKSLASH_C;
        if (flags & kPatternCaseless) options |= PCRE2_CASELESS;
        int error = 0;
        PCRE2_SIZE offset = 0;
        pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(valid.c_str()), PCRE2_SIZE(valid.length()),
                                         options, &error, &offset, nullptr);
        if (!code) {
            int32_t at = offset > PCRE2_SIZE(valid.length()) ? valid.length() : int32_t(offset);
            // Goes from the offset in the rewritten text to the unit in the pattern, then to a
            // count of characters.
            errorPosition_ = chars_in(pattern.c_str(), library.origin[size_t(at)]);
            return false;
        }
        pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // falls back to the interpreter when unavailable
        auto compiled = std::make_shared<CompiledPattern>();
        // Stores the pattern as given, not as rewritten, because that is what cached_pattern
        // compares.
        compiled->source = pattern;
        compiled->flags = flags;
        compiled->code = code;
        uint32_t groups = 0;
        pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
        compiled->groups = int32_t(groups);
        remember_pattern(compiled);
        pattern_ = std::move(compiled);
    }
    matchData_ = pcre2_match_data_create_from_pattern(pattern_->code, nullptr);
    lastCount_ = 0;
    retryOptions_ = 0;
    return true;
}

int32_t RegexMatcher::group_count() const { return pattern_ ? pattern_->groups : 0; }

void RegexMatcher::set_subject(const WString& text) {
    subject_ = text;
    matched_ = valid_utf16(text);
    subjectSet_ = true;
    // The cursor pairs a unit offset with a character offset in one particular text, so a new
    // subject starts it again at 0.
    cursor_ = {0, 0};
    lastCount_ = 0;
    retryOptions_ = 0;
    limitExceeded_ = false;
}

int RegexMatcher::execute(int32_t at, uint32_t options) {
    options |= PCRE2_NO_UTF_CHECK;
    auto run = [&](uint32_t o) {
        return pcre2_match(pattern_->code, reinterpret_cast<PCRE2_SPTR>(matched_.c_str()),
                           PCRE2_SIZE(matched_.length()), PCRE2_SIZE(at), o, data_of(matchData_), match_context());
    };
    int rc = run(options);
    // The interpreter does not use the JIT stack, so a match that outgrew it gets a second try
    // there, under the heap limit.
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT) rc = run(options | PCRE2_NO_JIT);
    if (is_limit_error(rc)) limitExceeded_ = true;
    // A positive rc is one more than the highest group that took part; after a failure no group
    // can be read.
    lastCount_ = rc > 0 ? rc : 0;
    return rc;
}

bool RegexMatcher::match_anywhere() {
    if (!pattern_ || !subjectSet_) return false;
    return execute(0, 0) > 0;
}

int32_t RegexMatcher::step_chars(int32_t fromUnits, int32_t chars) const {
    const char16_t* p = matched_.c_str();
    int32_t n = matched_.length(), i = fromUnits;
    for (; chars > 0; --chars) {
        // Length + 1 stands for any position beyond the end, however far.
        if (i >= n) return n + 1;  // past the end
        i += (is_high(p[i]) && i + 1 < n && is_low(p[i + 1])) ? 2 : 1;
    }
    return i;
}

// Fills in whichever half of the position is missing. It counts from the cursor when the target is
// not before it, so going forward through a long text does not recount from the start: with the
// cursor at character 100, character 105 takes 5 steps.
void RegexMatcher::resolve(TextPosition& pos) {
    if (pos.units < 0 && pos.chars >= 0) {
        bool forward = pos.chars >= cursor_.chars;
        pos.units = step_chars(forward ? cursor_.units : 0, forward ? pos.chars - cursor_.chars : pos.chars);
        if (pos.units <= matched_.length()) cursor_ = pos;
    } else if (pos.chars < 0 && pos.units >= 0) {
        int32_t units = pos.units > matched_.length() ? matched_.length() : pos.units;
        bool forward = units >= cursor_.units;
        int32_t from = forward ? cursor_.units : 0;
        pos.chars = (forward ? cursor_.chars : 0) + chars_in(matched_.c_str() + from, units - from);
        if (pos.units > units) ++pos.chars;  // one past the end
        else cursor_ = pos;
    }
}

int32_t RegexMatcher::next_match(TextPosition& pos, bool global) {
    if (!pattern_ || !subjectSet_) return 0;
    if (pos.units < 0) {
        if (pos.chars < 0) pos.chars = 0;
        resolve(pos);
    }
    int32_t n = matched_.length();
    for (;;) {
        if (pos.units > n) { lastCount_ = 0; return 0; }
        int rc = execute(pos.units, retryOptions_);
        if (rc > 0) {
            retryOptions_ = 0;
            PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data_of(matchData_));
            int32_t start = int32_t(ov[0]), end = int32_t(ov[1]);
            // \K can set the start of a match behind its end; such a match is treated as empty.
            if (end < start) end = start;
            pos.units = end;
            // An empty match would be found again at the same place for ever. The next call
            // therefore first asks for a non-empty match starting exactly here. With `a*` on
            // `baa`: empty at 0, the retry at 0 fails, the search moves to 1 and finds `aa`, then
            // empty at 3, and position 4 ends the iteration.
            if (global && start == end) {
                if (end >= n) pos.units = n + 1;
                else retryOptions_ = PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED;
            }
            pos.chars = -1;
            return rc;
        }
        if (rc == PCRE2_ERROR_NOMATCH && retryOptions_) {
            retryOptions_ = 0;
            // Steps over a whole character, so the next execution cannot start inside a surrogate
            // pair.
            pos.units = step_chars(pos.units, 1);
            pos.chars = -1;
            continue;
        }
        // Errors end the iteration just like no match; limitExceeded_ tells a limit apart.
        retryOptions_ = 0;
        return 0;
    }
}

std::vector<WString> RegexMatcher::all_groups(TextPosition& pos) {
    std::vector<WString> groups;
    int32_t count = next_match(pos, true);
    groups.reserve(size_t(count));
    // Groups after the last one that took part are left out: `(a)|(b)` on `a` gives two texts, the
    // whole match and group 1.
    for (int32_t i = 0; i < count; ++i) groups.push_back(group_text(i));
    return groups;
}

bool RegexMatcher::group_bounds(int32_t i, int32_t& start, int32_t& end) const {
    if (i < 0 || i >= lastCount_) return false;
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data_of(matchData_));
    // A group can be skipped below the count: `(a)|(b)` on `b` gives a count of 3 with group 1
    // unset.
    if (ov[2 * i] == PCRE2_UNSET) return false;
    start = int32_t(ov[2 * i]);
    end = int32_t(ov[2 * i + 1]);
    if (end < start) end = start;
    return true;
}

WString RegexMatcher::group_text(int32_t i) const {
    int32_t start = 0, end = 0;
    if (!group_bounds(i, start, end)) return WString();
    // Cut from the original text, so unpaired surrogates come back unchanged rather than as
    // U+FFFD.
    return subject_.substr(start, end - start);
}

}  // namespace wisp
