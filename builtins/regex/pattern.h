// Regular expressions on PCRE2 (16-bit code units, UTF mode): cached compiled patterns and the
// matcher that walks over the matches of a subject.
//
// Positions are kept in code units and, when a caller gives or asks for one, in characters
// (code points: a surrogate pair is one character). Texts are handed to the library once per
// subject; an unpaired surrogate is matched as U+FFFD so the library's UTF check can be skipped,
// while group texts always come from the caller's own text. The one-code-unit escape \C is
// refused at compile time, so every match starts and ends between characters.
//
// A compiled pattern is looked up in a small cache first, so a pattern used again in a loop is
// not compiled again. Every execution runs under a match limit; an execution that exceeds it
// ends the search as if no further match existed and sets limit_exceeded().
//
// The layer keeps process-wide state (the cache and the match context) and is used from the
// script thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/wstring.h"

namespace wisp {

// Compile flags of the pattern layer.
enum PatternFlags : uint32_t {
    kPatternCaseless = 1,  // letters match regardless of case
};

// A position in the subject; either part may be -1 when not yet computed.
struct TextPosition {
    int32_t chars = -1;  // characters (code points) from the start
    int32_t units = -1;  // UTF-16 code units from the start
};

struct CompiledPattern;

class RegexMatcher {
public:
    RegexMatcher();
    ~RegexMatcher();
    RegexMatcher(const RegexMatcher&) = delete;
    RegexMatcher& operator=(const RegexMatcher&) = delete;

    // Compiles the pattern (or takes it from the cache). On a syntax error returns false and
    // error_position() gives the 0-based character position the library reported.
    bool compile(const WString& pattern, uint32_t flags = 0);
    bool compiled() const { return pattern_ != nullptr; }
    int32_t error_position() const { return errorPosition_; }
    // Number of capturing groups of the compiled pattern.
    int32_t group_count() const;

    void set_subject(const WString& text);
    const WString& subject() const { return subject_; }

    // One execution from the start of the subject.
    bool match_anywhere();
    // One execution from `pos`; returns the number of groups set (the highest group that took
    // part + 1; 0 for no match) and moves `pos` to the end of the match. In global mode an
    // empty match makes the next call look for a non-empty match at the same place first, and
    // an empty match at the end makes the next call find nothing.
    int32_t next_match(TextPosition& pos, bool global);
    // next_match in global mode, then the texts of groups 0 to count - 1.
    std::vector<WString> all_groups(TextPosition& pos);

    // Result of the last execution.
    int32_t last_count() const { return lastCount_; }
    // Text of group i of the last match; "" for a group that did not take part or i >= last_count().
    WString group_text(int32_t i) const;
    // Code-unit bounds of group i of the last match; false when the group did not take part.
    bool group_bounds(int32_t i, int32_t& start, int32_t& end) const;

    // Fills in the missing part of a position (units beyond the end stay beyond it).
    void resolve(TextPosition& pos);
    // An execution stopped at the match limit since the subject was set.
    bool limit_exceeded() const { return limitExceeded_; }

private:
    std::shared_ptr<CompiledPattern> pattern_;
    void* matchData_ = nullptr;  // pcre2_match_data for pattern_
    int32_t errorPosition_ = -1;

    WString subject_;   // the caller's text; group texts come from it
    WString matched_;   // the text handed to the library (shares subject_ unless it was repaired)
    bool subjectSet_ = false;
    TextPosition cursor_{0, 0};  // last character/unit pair computed, for forward stepping

    int32_t lastCount_ = 0;
    uint32_t retryOptions_ = 0;
    bool limitExceeded_ = false;

    int execute(int32_t at, uint32_t options);
    int32_t step_chars(int32_t fromUnits, int32_t chars) const;
};

}  // namespace wisp
