// Function code: a script function's body (and the script's own lines) compiled on first use
// into one op per line, its conditionals and WHILE loops resolved to jumps, so that they keep no
// blocks on the block stack.
//
// Every other line runs through its line-code record (engine/line_code.h), and the blocks whose
// statements keep their own state there (FOR, DO, SELECT, SWITCH) stay on the block stack. Each
// op does the steps of the statement it stands for in the same order, so errors, their positions
// and moments stay the same; the run loop's test between lines and its full rounds come where
// they come for the lines of the run loop. When the body must go on through the run loop (the
// statement budget's end, a wait, a statement given up in a line that opens or closes a block),
// the blocks a run through the executor would have open there are put on the block stack and
// the run loop takes over at that line. A body with a form it does not compile runs as before.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/expression_program.h"
#include "frontend/function_table.h"
#include "frontend/script_image.h"

namespace wisp {

class ScriptRunner;
enum BlockKind : int32_t;

class FunctionCode {
public:
    enum OpKind : uint8_t {
        OP_RECORD,     // the line's record: assignments, calls, declarations, RETURN, and the
                       // lines of FOR, DO, SELECT and SWITCH, whose blocks are on the stack
        OP_IF,         // block IF: to the first branch whose condition holds, else to the ENDIF line
        OP_IF_JUMP,    // one-line IF whose action is BREAK or CONTINUE
        OP_IF_RETURN,  // one-line IF whose action is RETURN with a value
        OP_IF_ACTION,  // other one-line IF: its action's record (engine/line_code.h)
        OP_RETURN_LOCAL,  // RETURN of a variable that is no parameter: moved out when a local owns it
        OP_TO_END_IF,  // ELSE or ELSEIF reached from the branch before it: after the ENDIF
        OP_NOTHING,    // ENDIF, and BREAK or CONTINUE with no levels
        OP_WHILE,      // WHILE: its condition, else after the ENDWHILE
        OP_END_WHILE,  // ENDWHILE: the WHILE line's condition, back into the body
        OP_JUMP,       // BREAK, CONTINUE
    };
    // A branch line of a block IF: ELSEIF with its condition, or ELSE (no program).
    struct Branch {
        int32_t line = 0;
        const ExpressionProgram* program = nullptr;
        Int32Comparison comparison;  // of the condition, when it is `$v op n`
    };
    struct Op {
        OpKind kind = OP_RECORD;
        bool handsOverOnAbort = false;  // a statement given up here leaves the block stack as the
                                        // executor would (it opens or closes a block)
        bool leaves = false;            // the jumps: BREAK (after the loop), not CONTINUE (its end line)
        uint8_t pops = 0;               // OP_JUMP, OP_IF_JUMP: the blocks on the block stack it leaves
        int32_t target = 0;             // the line it goes to: OP_WHILE when false, OP_END_WHILE when
                                        // true, OP_TO_END_IF, the jumps
        int32_t other = 0;              // OP_IF: the ENDIF line; OP_END_WHILE: the WHILE line
        int32_t open = -1;              // the innermost construct open when the line starts
        int32_t jumpTo = -1;            // the jumps: the loop construct they leave or continue
        const ExpressionProgram* program = nullptr;  // the condition
        Int32Comparison comparison;                  // of the condition, when it is `$v op n`
        const ExpressionProgram* value = nullptr;    // OP_IF_RETURN: the value, on `action`
        int32_t local = -1;                          // OP_RETURN_LOCAL, OP_IF_RETURN: the token of the
                                                     // variable the value is, when it is no parameter
        const TokenLine* action = nullptr;           // OP_IF_RETURN, OP_IF_ACTION: the action as a line of its own
        std::vector<Branch> branches;   // OP_IF: its ELSEIF and ELSE lines in order
    };
    // A block of the body: IF and WHILE run as jumps, FOR, DO, SELECT and SWITCH keep their blocks ("real").
    struct Construct {
        BlockKind kind;
        int32_t start = 0, end = 0;
        int32_t parent = -1;
        bool real = false;
    };
    struct Body {
        bool compiled = false;
        bool topLevel = false;        // the script's own lines: the run may go past the last
        int32_t first = 0, last = 0;  // the body's lines, the function's end line included
        std::vector<Op> ops;          // by line - first
        std::vector<Construct> constructs;
        mutable uint32_t installed = 0;  // the line code's generation its op records were made in
    };

    FunctionCode();
    ~FunctionCode();
    // Forgets every compiled body (a new image).
    void reset();
    // The compiled body of `function`, compiled on the first request; null when the body has a
    // form that is not compiled. LineCode::run_body runs it.
    const Body* body(ScriptRunner& runner, const UserFunction& function);
    // The same for the script's own lines (the main level of the run, from line 1).
    const Body* top_level(ScriptRunner& runner);

    // The steps of the loop (engine/line_code.cpp) that are no line's record:
    // The next line of a block IF: its first branch whose condition holds, ELSE's, or the ENDIF.
    static int32_t chosen_branch(ScriptRunner& runner, const TokenLine* lines, const Op& op, int32_t number);
    // A jump's blocks left, and its target line.
    static int32_t jump(ScriptRunner& runner, const Op& op);
    // Puts on the block stack the blocks the executor would have open where the run loop takes
    // over: those of the constructs open there (from `open` out), FOR and DO with theirs.
    static void restore_blocks(ScriptRunner& runner, const Body& body, int32_t open);

private:
    const ScriptImage* image_ = nullptr;
    std::vector<std::unique_ptr<Body>> bodies_;  // by function; null: not requested yet
    std::unique_ptr<Body> topLevel_;

    void attach(ScriptRunner& runner);
};

}  // namespace wisp
