// Line code: each logical line, on its first run, becomes a record of what its statement needs
// (its kind, operator and the expression programs it evaluates), so that later runs go straight
// to the statement's work: no statement dispatch, no program look-ups.
//
// A record runs exactly the steps of the statement executor (engine/statement_steps.h) in the
// same order, so errors, their positions and moments stay the same; statements without a
// record of their own run through the executor. The block stack, the run loop's pump, timers
// and statement budget stay as they are: line code only changes how one line runs.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/function_code.h"
#include "frontend/script_image.h"
#include "frontend/token.h"
#include "values/variant.h"

namespace wisp {

class ScriptRunner;
struct ExpressionProgram;

class LineCode {
public:
    // Forgets every record (a new image).
    void reset();
    // Runs the statement of logical line `number` of `image`; `nextLine` as for execute_statement.
    void run(ScriptRunner& runner, const ScriptImage& image, int32_t number, int32_t& nextLine) {
        if (&image != image_) attach(runner);
        run_record(runner, records_[size_t(number)], image.tokenLines[size_t(number)], number, nextLine);
    }

    // Runs lines from `line`, whose turn the run loop has granted (may_run_next_line), for as
    // long as the loop would grant the next one at once. True when it stopped for the loop's
    // own checks (the run ends, the function returns); false when the next line must wait
    // for the loop's full round.
    bool run_lines(ScriptRunner& runner, int32_t& line);

    // run_lines for the compiled body of a function (engine/function_code.h), from its first
    // line: the lines of its ops run their records, the others their ops. The same result.
    // `timersFired` is the level's (ScriptRunner::full_round).
    bool run_body(ScriptRunner& runner, const FunctionCode::Body& body, int32_t& line, bool& timersFired);

private:
    enum Kind : uint8_t {
        NEW = 0,     // not run yet
        STATEMENT,   // through the statement executor
        ASSIGN,      // $v = expr, $v op= expr
        APPEND,      // $v = $v & x, $v &= x: x a text literal or a variable (ASSIGN when not a String)
        ELEMENT_ASSIGN,  // $v[...]... = expr, $v[...]... op= expr
        IF,          // a block conditional
        IF_ACTION,   // a one-line conditional: its action has a record of its own
        ELSE,        // ELSE or ELSEIF, reached from the branch before it
        END_IF,
        WHILE,
        END_WHILE,
        NEXT,
        RETURN,
        DECLARE,     // LOCAL, GLOBAL, DIM, REDIM, CONST, STATIC, ENUM
        // The lines of compiled function bodies that are ops (FunctionCode::Op, in `code`):
        BODY_IF,
        BODY_IF_JUMP,
        BODY_IF_RETURN,
        BODY_IF_ACTION,
        BODY_RETURN_LOCAL,
        BODY_TO_END_IF,
        BODY_NOTHING,
        BODY_WHILE,
        BODY_END_WHILE,
        BODY_JUMP,
    };
    struct Record {
        Kind kind = NEW;
        uint8_t op = 0;          // ASSIGN: the OperatorId
        bool updates = false;    // ASSIGN: `$v = $v op y` (program_updates); END_WHILE: `program` is the
                                 // WHILE line's whole condition; ELEMENT_ASSIGN: `= y`, y an operand
                                 // (store_in_place may run it)
        bool appends = false;    // ASSIGN: the program may append in place (program_appends)
        int32_t at = 0;          // IF_ACTION: the THEN; END_WHILE: the WHILE line `program` belongs to;
                                 // APPEND: the appended token
        const ExpressionProgram* program = nullptr;
        const TokenLine* action = nullptr;  // IF_ACTION: the action as a line of its own, once made
        const FunctionCode::Op* code = nullptr;  // BODY_*: the op
        std::vector<const ExpressionProgram*> subscripts;  // ELEMENT_ASSIGN: one per "["; DECLARE: the
                                                           // sizes of `LOCAL $v[a]...[z]`
    };
    const ScriptImage* image_ = nullptr;  // its lines do not change while it runs
    std::vector<Record> records_;  // by line
    std::vector<Record> actions_;  // the one-line conditionals' actions, by line
    std::vector<Record> bodyRecords_;  // the lines of compiled function bodies, by line
    uint32_t generation_ = 0;          // of the records: counts the images attached

    void run_record(ScriptRunner& runner, Record& record, const TokenLine& line, int32_t number, int32_t& nextLine);
    // execute_line's work for a line inside the image: the line, its budget and its record; true
    // when the statement was given up (ScriptAbort).
    inline bool run_step(ScriptRunner& runner, Record& record, const TokenLine& line, int32_t number,
                         int32_t& nextLine);
    inline void run_inline(ScriptRunner& runner, Record& record, const TokenLine& line, int32_t number,
                           int32_t& nextLine);
    void compile(ScriptRunner& runner, Record& record, const TokenLine& line, bool action);
    static void compile_element(ScriptRunner& runner, Record& record, const TokenLine& line);
    static bool append_in_place(ScriptRunner& runner, const TokenLine& line, int32_t operand, Variant* target);
    static void assign(ScriptRunner& runner, const Record& record, const TokenLine& line, Variant* target);
    static void store(ScriptRunner& runner, const Record& record, const TokenLine& line, Variant* target);
    void attach(ScriptRunner& runner);
    void install_body(const FunctionCode::Body& body);
    inline bool while_condition(ScriptRunner& runner, int32_t header, int32_t number, const ExpressionProgram& program,
                                const Int32Comparison& comparison);
    template <bool kTopLevel>
    bool run_body_lines(ScriptRunner& runner, const FunctionCode::Body& body, int32_t& line, bool& timersFired);
};

}  // namespace wisp
