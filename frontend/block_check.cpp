// The block-structure check: one rule row per block keyword, counters and opening stacks per block kind.
#include "frontend/block_check.h"

#include <vector>

#include "frontend/keywords.h"
#include "errors/error_codes.h"

namespace wisp {

namespace {

// Checks that block keywords nest properly by running each line that starts with a keyword through
// a rule table. check_block_structure feeds the lines in order to one BlockChecker, whose check
// finds the row for the first token and carries out its action; finish then tests what is still
// open. The counters, opening stacks and total describe the same open blocks, so they change
// together, in open and close alone. The first failure goes to the sink and stops the walk. The
// last enumerator sizes the arrays kept per kind.
enum BlockKind { BK_IF, BK_WHILE, BK_DO, BK_FOR, BK_SELECT, BK_SWITCH, kBlockKinds };

// The open-block test reports kinds in this order.
constexpr struct {
    BlockKind kind;
    int32_t error;
} kOpenBlockErrors[] = {
    {BK_DO, ERR_DO_NOT_CLOSED},       {BK_WHILE, ERR_WHILE_NOT_CLOSED},   {BK_FOR, ERR_FOR_NOT_CLOSED},
    {BK_SELECT, ERR_SELECT_NOT_CLOSED}, {BK_SWITCH, ERR_SWITCH_NOT_CLOSED}, {BK_IF, ERR_IF_NOT_CLOSED},
};

enum Alone { ANY_TOKENS, ALONE, ALONE_AT_NEXT };  // ALONE_AT_NEXT: error 114 shows the next token
enum Action { OPEN, CLOSE, NEEDS_IF, NEEDS_CASE_BLOCK, NEEDS_LOOP, CANNOT_START, FUNCTION_START, FUNCTION_END, IF_LINE };

struct Rule {
    int32_t keyword;
    Alone alone;
    Action action;
    // The other actions do not read it: NEEDS_IF, NEEDS_CASE_BLOCK and NEEDS_LOOP name their kinds
    // in check itself.
    BlockKind kind;  // for OPEN and CLOSE
    // OPEN rows hold 0 because opening cannot fail, and the IF_LINE row's code is not read, since
    // check_if passes its own codes to fail.
    int32_t error;
};

// ORDER: one row per keyword that the check looks at.
constexpr Rule kRules[] = {
    {KW_IF, ANY_TOKENS, IF_LINE, BK_IF, ERR_MISSING_THEN},
    {KW_BREAK_LOOP, ANY_TOKENS, NEEDS_LOOP, BK_IF, ERR_LOOP_JUMP_OUTSIDE},
    {KW_NEXT_ITERATION, ANY_TOKENS, NEEDS_LOOP, BK_IF, ERR_LOOP_JUMP_OUTSIDE},
    {KW_THEN, ANY_TOKENS, CANNOT_START, BK_IF, ERR_KEYWORD_CANNOT_START},
    {KW_ELSE, ALONE_AT_NEXT, NEEDS_IF, BK_IF, ERR_ELSE_OUTSIDE_IF},
    {KW_ELSE_IF, ANY_TOKENS, NEEDS_IF, BK_IF, ERR_ELSE_OUTSIDE_IF},
    {KW_END_IF, ALONE, CLOSE, BK_IF, ERR_ENDIF_UNMATCHED},
    {KW_WHILE, ANY_TOKENS, OPEN, BK_WHILE, 0},
    {KW_END_WHILE, ALONE, CLOSE, BK_WHILE, ERR_ENDWHILE_UNMATCHED},
    {KW_DO, ALONE_AT_NEXT, OPEN, BK_DO, 0},
    {KW_UNTIL, ANY_TOKENS, CLOSE, BK_DO, ERR_UNTIL_UNMATCHED},
    {KW_FOR, ANY_TOKENS, OPEN, BK_FOR, 0},
    {KW_NEXT, ALONE, CLOSE, BK_FOR, ERR_NEXT_UNMATCHED},
    {KW_SELECT, ALONE_AT_NEXT, OPEN, BK_SELECT, 0},
    {KW_CASE, ANY_TOKENS, NEEDS_CASE_BLOCK, BK_SELECT, ERR_CASE_OUTSIDE},
    {KW_END_SELECT, ALONE_AT_NEXT, CLOSE, BK_SELECT, ERR_ENDSELECT_UNMATCHED},
    {KW_SWITCH, ANY_TOKENS, OPEN, BK_SWITCH, 0},
    {KW_END_SWITCH, ALONE, CLOSE, BK_SWITCH, ERR_ENDSWITCH_UNMATCHED},
    {KW_FUNCTION, ANY_TOKENS, FUNCTION_START, BK_IF, ERR_FUNCTION_NESTING},
    {KW_END_FUNCTION, ALONE, FUNCTION_END, BK_IF, ERR_FUNCTION_NESTING},
};

const Rule* rule_for(int32_t keyword) {
    for (const Rule& rule : kRules)
        if (rule.keyword == keyword) return &rule;
    // Null means that the keyword has no block rule, and check lets such a line pass.
    return nullptr;
}

// Keywords that may follow THEN in a single-line conditional (besides the loop jumps).
bool allowed_after_then(int32_t keyword) {
    switch (keyword) {
        case KW_FALL_THROUGH: case KW_DECLARE: case KW_REDECLARE: case KW_LOCAL:
        case KW_GLOBAL: case KW_CONST: case KW_RETURN: case KW_EXIT:
            return true;
        default:
            return false;
    }
}

class BlockChecker {
public:
    explicit BlockChecker(ErrorSink& sink) : sink_(sink) {}

    // One line whose first token is a keyword; false after reporting an error.
    bool check(const TokenLine& line, int32_t number) {
        // Set before any test, because fail takes the reported line from here.
        line_ = number;
        const Rule* rule = rule_for(line[0].i32);
        if (!rule) return true;
        // A TK_END token counts as nothing following. This test comes before the action, so stray
        // text is reported ahead of an unmatched block, and no counter has moved yet.
        if (rule->alone != ANY_TOKENS && line.size() > 1 && line[1].kind != TK_END)
            return fail(ERR_UNEXPECTED_TEXT, rule->alone == ALONE_AT_NEXT ? line[1].column : -1);
        switch (rule->action) {
            case OPEN: open(rule->kind); return true;
            case CLOSE: return close(rule->kind) || fail(rule->error);
            case NEEDS_IF: return count_[BK_IF] > 0 || fail(rule->error);
            // The case block must be the innermost one: a loop opened inside it and not yet closed
            // makes both tests fail.
            case NEEDS_CASE_BLOCK: return innermost_is(BK_SELECT) || innermost_is(BK_SWITCH) || fail(rule->error);
            case NEEDS_LOOP: return loop_open() || fail(rule->error);
            case CANNOT_START: return fail(rule->error);
            case FUNCTION_START:
                if (inFunction_) return fail(rule->error);
                inFunction_ = true;
                return open_block_test(total_);
            case FUNCTION_END:
                if (!inFunction_) return fail(rule->error);
                inFunction_ = false;
                return open_block_test(total_);
            case IF_LINE: return check_if(line);
        }
        return true;
    }

    // The end of the script, reported at its last line.
    bool finish(int32_t lastLine) {
        line_ = lastLine;
        // Passing 0 reports any kind still open, and an open block is reported ahead of an
        // unclosed function.
        if (!open_block_test(0)) return false;
        return !inFunction_ || fail(ERR_FUNCTION_NESTING);
    }

private:
    ErrorSink& sink_;
    int32_t line_ = 0;
    int32_t count_[kBlockKinds] = {};
    // Example: a While opened at total 0 and an If inside it at total 1 leave the total at 2. The
    // If is innermost because 1 + 1 is 2; the While is not, because 0 + 1 is 1.
    std::vector<int32_t> openedAt_[kBlockKinds];  // the total of open blocks when each was opened
    int32_t total_ = 0;
    bool inFunction_ = false;

    // Returns false in every case, so callers can write a test followed by "|| fail(...)" and pass
    // the result straight on.
    bool fail(int32_t code, int32_t column = -1) {
        sink_.report_error(code, line_, column);
        return false;
    }
    void open(BlockKind kind) {
        ++count_[kind];
        // The total is pushed before it is raised; innermost_is adds the 1 back when it compares.
        openedAt_[kind].push_back(total_);
        ++total_;
    }
    bool innermost_is(BlockKind kind) const {
        return count_[kind] > 0 && openedAt_[kind].back() + 1 == total_;
    }
    bool close(BlockKind kind) {
        // A refused close changes nothing, so the counters still match the stacks when the error
        // is reported.
        if (!innermost_is(kind)) return false;
        --count_[kind];
        openedAt_[kind].pop_back();
        --total_;
        return true;
    }
    bool loop_open() const { return count_[BK_WHILE] + count_[BK_DO] + count_[BK_FOR] > 0; }

    // With T == 0 any open kind is reported; otherwise only a kind whose count equals T.
    bool open_block_test(int32_t t) {
        for (const auto& entry : kOpenBlockErrors) {
            int32_t n = count_[entry.kind];
            // With t = 2, two open For blocks give the For error, while one For and one If give
            // none, as neither count is 2.
            if (t == 0 ? n > 0 : n == t) return fail(entry.error);
        }
        return true;
    }

    bool check_if(const TokenLine& line) {
        // Starts at 1 to step over the If keyword itself.
        int32_t then = 1;
        while (then < line.size() && line[then].kind != TK_END && !is_keyword(line[then], KW_THEN)) ++then;
        if (then >= line.size() || line[then].kind == TK_END) return fail(ERR_MISSING_THEN);
        // Nothing after THEN makes this a block If that needs its own end keyword. With an action
        // on the same line nothing is opened, so no end keyword is expected.
        if (then + 1 >= line.size() || line[then + 1].kind == TK_END) {
            open(BK_IF);
            return true;
        }
        const Token& action = line[then + 1];
        if (action.kind != TK_KEYWORD) return true;
        // A jump after THEN follows the same rule as one that starts a line: some loop must be
        // open, however many other blocks lie between.
        if (action.i32 == KW_BREAK_LOOP || action.i32 == KW_NEXT_ITERATION)
            return loop_open() || fail(ERR_LOOP_JUMP_OUTSIDE);
        return allowed_after_then(action.i32) || fail(ERR_KEYWORD_AFTER_THEN, action.column);
    }
};

}  // namespace

bool check_block_structure(const ScriptImage& image, ErrorSink& sink) {
    BlockChecker checker(sink);
    // Entry 0 is passed over because logical lines are numbered from 1; with five entries the last
    // line is 4.
    for (int32_t number = 1; number < int32_t(image.tokenLines.size()); ++number) {
        const TokenLine& line = image.tokenLines[size_t(number)];
        if (line.size() == 0 || line[0].kind != TK_KEYWORD) continue;
        // Returning here skips finish, so blocks left open by the faulty line do not bring a
        // second report.
        if (!checker.check(line, number)) return true;
    }
    return !checker.finish(int32_t(image.tokenLines.size()) - 1);
}

}  // namespace wisp
