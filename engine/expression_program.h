// Compiled expressions: the operator-precedence parse of a well-formed expression done once into
// a small postfix program, cached per (token line, start index, stop index) and run by a loop.
//
// Only expressions whose parse cannot fail are compiled; the run-time errors that remain come
// from operands (variables, calls, macros, subscripts) in the order the evaluator meets them.
// Everything else (members, syntax errors, a short-circuit whose skipped operand would end
// elsewhere than the evaluated one) keeps using the evaluator, so errors and their columns stay
// exactly the same. Only the lines of the script image (and the conditional actions copied
// from them) are cached: their tokens live as long as the run.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "engine/operators.h"
#include "frontend/function_table.h"
#include "frontend/token.h"
#include "values/variant.h"

namespace wisp {

class ArrayBlock;
class ScriptRunner;
struct ScriptImage;

struct ExpressionProgram;

// The cache of one runner, keyed by the address of the token line.
class ExpressionCache {
public:
    ExpressionCache();
    ~ExpressionCache();
    ExpressionCache(const ExpressionCache&) = delete;
    ExpressionCache& operator=(const ExpressionCache&) = delete;

    // The program for the expression at `start`, compiled on first use; null when the line is
    // not cached or the expression is not compilable.
    const ExpressionProgram* find(ScriptRunner& runner, const TokenLine& line, int32_t start, int32_t stop) {
        if (runnerImage_ && image_ == *runnerImage_) {
            uintptr_t offset = uintptr_t(&line) - uintptr_t(mainLines_);
            size_t slot = offset / sizeof(TokenLine);
            if (offset >= lineCount_ * sizeof(TokenLine)) {
                offset = uintptr_t(&line) - uintptr_t(actionLines_);
                slot = offset < actionCount_ * sizeof(TokenLine) && actionLines_ == current_actions(runner)
                           ? lineCount_ + offset / sizeof(TokenLine)
                           : slots_.size();
            }
            if (slot < slots_.size()) {
                const std::vector<Entry>& entries = slots_[slot];
                if (size_t(start) < entries.size() && entries[size_t(start)].known &&
                    entries[size_t(start)].stop == stop)
                    return entries[size_t(start)].program;
            }
        }
        return find_slow(runner, line, start, stop);
    }
    // Forgets every program (a new image, or lines changed in place).
    void reset();

private:
    // The expression that starts at one token; one stop index per start (another stop there
    // uses the evaluator).
    struct Entry {
        bool known = false;
        int32_t stop = -1;
        const ExpressionProgram* program = nullptr;  // null: use the evaluator
    };
    const void* image_ = nullptr;
    ScriptImage* const* runnerImage_ = nullptr;  // the owning runner's image field, read inline
    const TokenLine* mainLines_ = nullptr;
    size_t lineCount_ = 0;
    const TokenLine* actionLines_ = nullptr;  // the runner's conditional actions when last seen
    size_t actionCount_ = 0;
    std::vector<std::vector<Entry>> slots_;  // by line (main lines, then conditional actions), by start
    std::deque<ExpressionProgram> programs_;

    static const TokenLine* current_actions(const ScriptRunner& runner);
    const ExpressionProgram* find_slow(ScriptRunner& runner, const TokenLine& line, int32_t start, int32_t stop);
    std::vector<Entry>* slot_of(ScriptRunner& runner, const TokenLine& line);
    const ExpressionProgram* compile(const FunctionTable& functions, const TokenLine& line, int32_t start,
                                     int32_t stop);
};

// Runs a program into `result`; `index` receives the token that ended the expression.
void run_program(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram& program, int32_t& index,
                 Variant& result);

// Runs a program and gives its value as a condition (Int32 comparisons make no value).
bool run_condition(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram& program, int32_t& index);

// Runs a program whose operands all read in place (one operand, or `a op b`), which cannot fail,
// into `result`; false (nothing run) for other programs and when a read would fail.
bool run_in_place(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram& program, Variant& result);

// The value of a program that is an Int32 made without a Variant (an operand, or `a op b` of two
// Int32 operands with + - * that does not overflow); false otherwise. Nothing is run: reads only,
// and none that could fail.
bool int32_in_place(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram& program, int32_t& value);

// The flat index of the element of `block` that `count` subscripts select (`programs` holds one
// program per "["), when each is an Int32 read in place (see int32_in_place) and in range and
// their count is the block's. False otherwise. Nothing is run.
bool element_index_in_place(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram* const* programs,
                            int32_t count, const ArrayBlock& block, int32_t& flat);

// `$v[a]...[z] = value` with `count` subscripts (`subscripts`, one program per "[") that select an
// element of the array `target` in place (see element_index_in_place) and a value that is one
// operand read in place holding a number or a text: the element receives a copy of the value.
// False (nothing done) otherwise, always so when `value` is no operand (program_is_operand).
bool store_in_place(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram* const* subscripts,
                    int32_t count, const ExpressionProgram& value, Variant& target);

// The same with a value that is a numeric program run over plain numbers (see run_numbers in the
// .cpp; it runs no call, only an inline remainder): the element receives the number. False
// (nothing done but what a second run of the value repeats) otherwise.
bool store_number_in_place(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram* const* subscripts,
                           int32_t count, const ExpressionProgram& value, Variant& target);

// The value of a program that is one operand (a constant, a variable or an element `$v[$w]...`)
// where it lies; null for other programs and when the read would fail or expand a text.
const Variant* value_in_place(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram& program);

// The comparison operators on two values of one kind, as apply_operator decides them (`<=` is
// "not greater", so a NaN makes it hold); false for other operators.
template <typename T>
[[gnu::always_inline]] inline bool compare_as(OperatorId op, T a, T b, bool& holds) {
    switch (op) {
        case OP_LESS: holds = a < b; return true;
        case OP_GREATER: holds = b < a; return true;
        case OP_LESS_EQUAL: holds = !(b < a); return true;
        case OP_GREATER_EQUAL: holds = !(a < b); return true;
        case OP_EQUAL: holds = a == b; return true;
        case OP_NOT_EQUAL: holds = a != b; return true;
        default: return false;
    }
}

// A condition `$v op n` or `$v op $w`: a variable without subscripts, a comparison, and an Int32
// literal or another such variable.
struct Int32Comparison {
    int32_t variable = -1;  // its token
    OperatorId op = OP_END;  // OP_END: the condition is of another form
    int32_t other = -1;      // the token of the variable on the right, or -1 for the literal
    int32_t constant = 0;
    // Whether it holds for Int32 values on both sides, as run_condition decides it.
    bool holds(int32_t left, int32_t right) const {
        bool result = false;
        compare_as(op, left, right, result);
        return result;
    }
};
// True (with its parts) for a program that is such a condition.
bool int32_comparison(const ExpressionProgram& program, Int32Comparison& out);

// The token of the variable that a program of one plain variable (no subscripts) reads, or -1.
int32_t program_variable(const ExpressionProgram& program);

// True for a program that is one operand: a constant, a variable or an element `$v[$w]...`.
bool program_is_operand(const ExpressionProgram& program);

// True when the program runs a call or a macro (which may change variables and arrays).
bool program_calls(const ExpressionProgram& program);

// For `$x op y` whose variable is `target` (a number) and y another value (a constant, a variable
// or an element `$v[$w]...` read where it lies): applies op to `target` in place, with the
// result a run into a new value and its store would give; false (nothing run) for other
// programs and values.
bool update_in_place(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram& program, int32_t& index,
                     Variant& target);

// True for `$x op y` (see update_in_place) whose variable has the name of line[variable].
bool program_updates(const ExpressionProgram& program, const TokenLine& line, int32_t variable);
// update_in_place for such a program whose variable is known to be `target`.
bool update_known_in_place(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram& program,
                           Variant& target);

// The token that ends the program's expression.
int32_t program_end(const ExpressionProgram& program);

// True for `$v & a & b ...`: the program reads a variable (its first token) and changes that
// value only by concatenations.
bool program_appends(const ExpressionProgram& program);
// Runs such a program without reading the variable: `tail` receives the text the
// concatenations add to it (the variable's value must be a String; then the results agree).
void run_append_tail(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram& program, int32_t& index,
                     Variant& tail);

}  // namespace wisp
