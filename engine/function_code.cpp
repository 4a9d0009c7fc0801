// Function code: the compiler of a function body into one op per line, and the steps of its ops
// that are no line record (LineCode::run_body is the loop).
#include "engine/function_code.h"

#include "engine/declarations.h"
#include "engine/expression_program.h"
#include "engine/line_code.h"
#include "engine/script_runner.h"
#include "engine/statement_steps.h"
#include "frontend/keywords.h"

namespace wisp {

namespace {

using Op = FunctionCode::Op;
using enum FunctionCode::OpKind;
using Branch = FunctionCode::Branch;
using Construct = FunctionCode::Construct;

// A statement whose line record changes no block: every line that starts with no keyword, and
// declarations, RETURN, EXIT, WITH and ENDWITH.
bool keeps_blocks(const Token& first) {
    if (first.kind != TK_KEYWORD) return true;
    switch (first.i32) {
        case KW_RETURN:
        case KW_EXIT:
        case KW_WITH:
        case KW_END_WITH: return true;
        default: return is_declaration_keyword(first.i32);
    }
}

bool is_selection(BlockKind kind) { return kind == BLOCK_SELECT || kind == BLOCK_SWITCH; }

// Works in one pass, top to bottom, filling one op per line. Targets that lie further down are not
// known yet when a line is compiled, so they are filled in later: those of an IF at its ENDIF,
// that of a WHILE at its ENDWHILE, those of BREAK and CONTINUE in finish(). A false from any step
// gives up the whole body, so ops may then be half filled. Nothing is cleared between runs: use
// one compiler per body.
class BodyCompiler {
public:
    BodyCompiler(ScriptRunner& runner, FunctionCode::Body& body) : runner_(runner), body_(body) {}
    // `function` null: the script's own lines.
    bool run(const UserFunction& function);
    // The script's own lines, from line 1 to its last (the function definitions are passed over).
    bool run_top_level();

private:
    ScriptRunner& runner_;
    FunctionCode::Body& body_;
    const UserFunction* function_ = nullptr;
    // Holds indexes into body_.constructs rather than pointers, because that vector grows while
    // constructs are open.
    std::vector<int32_t> open_;  // constructs open at the line being compiled, innermost last

    const TokenLine& line(int32_t number) const { return runner_.image->tokenLines[size_t(number)]; }
    Op& op(int32_t number) { return body_.ops[size_t(number - body_.first)]; }
    // The program of the condition at token 1 when it ends at `kind` (THEN: the line's last token).
    const ExpressionProgram* condition(int32_t number, TokenKind kind) const;
    // `real` marks constructs whose block sits on runner.blocks while the body runs. IF and WHILE
    // are not real: their ops keep no block, and restore_blocks makes one when it is needed.
    bool open(BlockKind kind, int32_t start, bool real);
    // The construct on top, which line `number` closes when it is of `kind`; -1 otherwise.
    int32_t close(BlockKind kind, int32_t number);
    bool jump(Op& out, const TokenLine& tokens, int32_t at);
    bool compile_line(int32_t number);
    bool finish();
    // The token of the plain variable `value` (at token 1 of `tokens`) reads, when the function
    // has no parameter of that name; -1 otherwise.
    int32_t returned_variable(const TokenLine& tokens, const ExpressionProgram* value) const;
};

const ExpressionProgram* BodyCompiler::condition(int32_t number, TokenKind kind) const {
    const TokenLine& tokens = line(number);
    const ExpressionProgram* program = runner_.expressions->find(runner_, tokens, 1, -1);
    if (!program) return nullptr;
    int32_t end = program_end(*program);
    // An ELSEIF with anything after THEN yields null, which leaves the body uncompiled.
    if (kind == TK_KEYWORD)
        return is_keyword(tokens[end], KW_THEN) && tokens[end + 1].kind == TK_END ? program : nullptr;
    return tokens[end].kind == kind ? program : nullptr;
}

bool BodyCompiler::open(BlockKind kind, int32_t start, bool real) {
    Construct c;
    c.kind = kind;
    c.start = start;
    // The parent link outlives open_, so jump and restore_blocks can walk outwards from any
    // construct.
    c.parent = open_.empty() ? -1 : open_.back();
    c.real = real;
    body_.constructs.push_back(c);
    open_.push_back(int32_t(body_.constructs.size()) - 1);
    // Cannot fail; the result lets compile_line return the call directly.
    return true;
}

int32_t BodyCompiler::close(BlockKind kind, int32_t number) {
    if (open_.empty() || body_.constructs[size_t(open_.back())].kind != kind) return -1;
    int32_t index = open_.back();
    open_.pop_back();
    // finish() and restore_blocks read this end line, so it has to be set for each construct
    // before they run.
    body_.constructs[size_t(index)].end = number;
    return index;
}

// BREAK or CONTINUE at `at` with no levels or an Int32 literal: the loop it names, found from
// the innermost open construct, and the real blocks on the way. False when the levels pass
// every loop (the executor's error) or are no literal.
bool BodyCompiler::jump(Op& out, const TokenLine& tokens, int32_t at) {
    int32_t levels = 1;
    if (tokens[at + 1].kind == TK_INT32 && tokens[at + 2].kind == TK_END) levels = tokens[at + 1].i32;
    else if (tokens[at + 1].kind != TK_END) return false;
    if (levels <= 0) {  // no jump: a line of its own does nothing (a one-line IF is left uncompiled)
        if (out.kind != OP_JUMP) return false;
        out.kind = OP_NOTHING;
        return true;
    }
    bool leave = tokens[at].i32 == KW_BREAK_LOOP;
    int32_t pops = 0;
    for (int32_t c = open_.empty() ? -1 : open_.back(); c >= 0; c = body_.constructs[size_t(c)].parent) {
        const Construct& construct = body_.constructs[size_t(c)];
        // `levels` drops only at loops, since && skips the decrement for other constructs. For
        // BREAK 2 in a FOR inside an IF inside a WHILE: the FOR takes levels from 2 to 1 and,
        // being real, makes pops 1; the IF changes neither; the WHILE brings levels to 0 and is
        // the target, and as it is not real pops stays 1.
        bool target = is_loop(construct.kind) && --levels == 0;
        // CONTINUE keeps the target loop's own block, because it goes to the loop's closing line,
        // which still works on that loop. BREAK drops it too.
        if (construct.real && (!target || leave)) ++pops;
        if (target) {
            // `pops` is stored in a uint8_t, where 256 would wrap to 0 and leave every block on
            // the stack.
            if (pops > 255) return false;
            out.pops = uint8_t(pops);
            out.jumpTo = c;  // the target line is known once the loop is closed
            out.leaves = leave;
            return true;
        }
    }
    return false;
}

int32_t BodyCompiler::returned_variable(const TokenLine& tokens, const ExpressionProgram* value) const {
    // For the script's own lines function_ is null, so the result is -1 there.
    int32_t variable = value && function_ ? program_variable(*value) : -1;
    if (variable < 0) return -1;
    const TokenLine& header = line(function_->headerLine);
    // Scans the whole header line, so a variable of that name anywhere in it rules the shortcut
    // out.
    for (int32_t i = 0; i < header.size(); ++i)
        if (header[i].kind == TK_VARIABLE && header[i].text == tokens[variable].text) return -1;
    return variable;
}

bool BodyCompiler::compile_line(int32_t number) {
    const TokenLine& tokens = line(number);
    // ops gets its full size before the first line is compiled and does not grow during the pass,
    // so this reference and the `header` ones below stay valid. constructs does grow, so no
    // reference into it may be held across open().
    Op& out = op(number);
    // Taken before the line opens or closes anything: a WHILE line records what surrounds the
    // loop, its ENDWHILE line records the loop itself.
    out.open = open_.empty() ? -1 : open_.back();
    if (is_keyword(tokens[0], KW_RETURN) && tokens[1].kind != TK_END) {
        out.program = runner_.expressions->find(runner_, tokens, 1, -1);
        // When no program was found, `value` is null and the result is -1, so the line keeps its
        // default kind.
        out.local = returned_variable(tokens, out.program);
        if (out.local >= 0) out.kind = OP_RETURN_LOCAL;
        return true;
    }
    if (keeps_blocks(tokens[0])) return true;  // OP_RECORD
    switch (tokens[0].i32) {
        case KW_IF: {
            const ExpressionProgram* program = runner_.expressions->find(runner_, tokens, 1, -1);
            if (!program || !is_keyword(tokens[program_end(*program)], KW_THEN)) return false;
            // The token after THEN. In "IF $a THEN RETURN" the condition is token 1, THEN is 2 and
            // the action is 3.
            int32_t action = program_end(*program) + 1;
            out.program = program;
            int32_comparison(*program, out.comparison);
            if (tokens[action].kind == TK_END) {
                out.kind = OP_IF;
                out.handsOverOnAbort = true;
                return open(BLOCK_IF, number, false);
            }
            if (is_keyword(tokens[action], KW_BREAK_LOOP) || is_keyword(tokens[action], KW_NEXT_ITERATION)) {
                out.kind = OP_IF_JUMP;
                return jump(out, tokens, action);
            }
            // An action that would open or close a block has no op here, so the body is left
            // uncompiled.
            if (!keeps_blocks(tokens[action])) return false;
            out.action = &conditional_action(runner_, number, action - 1);
            if (is_keyword(tokens[action], KW_RETURN) && tokens[action + 1].kind != TK_END) {
                // The action is a token line of its own with RETURN at token 0, so its value
                // starts at token 1. out.local is therefore an index into *out.action, not into
                // this line's tokens.
                out.value = runner_.expressions->find(runner_, *out.action, 1, -1);
                out.local = returned_variable(*out.action, out.value);
            }
            // A RETURN whose value has no program also ends up as OP_IF_ACTION.
            out.kind = out.value ? OP_IF_RETURN : OP_IF_ACTION;
            return true;
        }
        case KW_ELSE_IF:
        case KW_ELSE: {
            // The IF must be the innermost open construct: an ELSE inside a loop that was opened
            // within the IF is refused.
            if (open_.empty() || body_.constructs[size_t(open_.back())].kind != BLOCK_IF) return false;
            Op& header = op(body_.constructs[size_t(open_.back())].start);
            if (!header.branches.empty() && !header.branches.back().program) return false;  // after ELSE
            Branch branch;
            branch.line = number;
            if (tokens[0].i32 == KW_ELSE_IF) {
                // A branch without a program means ELSE to chosen_branch, so an ELSEIF whose
                // condition has none must not be stored.
                if (!(branch.program = condition(number, TK_KEYWORD))) return false;
                int32_comparison(*branch.program, branch.comparison);
            }
            header.branches.push_back(branch);
            // chosen_branch enters a branch at the line below this one, so this op is met when the
            // branch above runs off its end and has to skip the rest.
            out.kind = OP_TO_END_IF;
            return true;
        }
        case KW_END_IF: {
            int32_t c = close(BLOCK_IF, number);
            if (c < 0) return false;
            Op& header = op(body_.constructs[size_t(c)].start);
            header.other = number;
            for (const Branch& branch : header.branches) op(branch.line).target = number + 1;
            out.kind = OP_NOTHING;
            return true;
        }
        case KW_WHILE:
            out.kind = OP_WHILE;
            out.handsOverOnAbort = true;
            out.program = condition(number, TK_END);
            if (out.program) int32_comparison(*out.program, out.comparison);
            return out.program && open(BLOCK_WHILE, number, false);
        case KW_END_WHILE: {
            int32_t c = close(BLOCK_WHILE, number);
            if (c < 0) return false;
            Op& header = op(body_.constructs[size_t(c)].start);
            header.target = number + 1;
            out.kind = OP_END_WHILE;
            out.handsOverOnAbort = true;
            out.other = body_.constructs[size_t(c)].start;
            out.target = out.other + 1;
            out.program = header.program;
            out.comparison = header.comparison;
            return true;
        }
        case KW_FOR:
        case KW_DO:
        case KW_SELECT:
        case KW_SWITCH: {
            static constexpr struct { int32_t keyword; BlockKind kind; } kReal[] = {
                {KW_FOR, BLOCK_FOR}, {KW_DO, BLOCK_DO}, {KW_SELECT, BLOCK_SELECT}, {KW_SWITCH, BLOCK_SWITCH}};
            out.handsOverOnAbort = true;
            // The op keeps its default kind: the line still runs as a record, and the construct is
            // noted only for nesting, jumps and restore_blocks.
            for (const auto& real : kReal)
                if (real.keyword == tokens[0].i32) return open(real.kind, number, true);
            return false;
        }
        case KW_NEXT:
        case KW_UNTIL:
            out.handsOverOnAbort = true;
            return close(tokens[0].i32 == KW_NEXT ? BLOCK_FOR : BLOCK_DO, number) >= 0;
        case KW_END_SELECT: return close(BLOCK_SELECT, number) >= 0;
        case KW_END_SWITCH: return close(BLOCK_SWITCH, number) >= 0;
        case KW_CASE:
        case KW_FALL_THROUGH:  // the selection's block is the innermost one
            // A CASE inside an IF that is still open within the selection is refused.
            return !open_.empty() && is_selection(body_.constructs[size_t(open_.back())].kind);
        case KW_BREAK_LOOP:
        case KW_NEXT_ITERATION:
            out.kind = OP_JUMP;
            return jump(out, tokens, 0);
        // Valid only as the closing line of the function being compiled; among the script's own
        // lines it fails the compile.
        case KW_END_FUNCTION: return !body_.topLevel && number == body_.last;
        default: return false;
    }
}

bool BodyCompiler::run(const UserFunction& function) {
    function_ = &function;
    body_.first = function.headerLine + 1;
    body_.last = function.endLine;
    if (body_.last < body_.first || body_.last > runner_.image->line_count() ||
        !is_keyword(line(body_.last)[0], KW_END_FUNCTION))
        return false;
    body_.ops.resize(size_t(body_.last - body_.first + 1));
    for (int32_t number = body_.first; number <= body_.last; ++number)
        if (!compile_line(number)) return false;
    return finish();
}

bool BodyCompiler::run_top_level() {
    body_.topLevel = true;
    body_.first = 1;
    body_.last = runner_.image->line_count();
    if (body_.last < 1) return false;
    body_.ops.resize(size_t(body_.last));
    for (int32_t number = 1; number <= body_.last; ++number) {
        const TokenLine& tokens = line(number);
        if (!is_keyword(tokens[0], KW_FUNCTION)) {
            if (!compile_line(number)) return false;
            continue;
        }
        // The definition's line goes on after its end (a record); its lines are the function's.
        const UserFunction* function = tokens[1].kind == TK_END ? nullptr : runner_.find_function(tokens[1].text);
        // A definition inside an open construct is refused. So is one whose name leads
        // find_function to a different header, since the end line would then belong to another
        // definition.
        if (!open_.empty() || !function || function->headerLine != number) return false;
        // The loop's own increment then moves to the line after ENDFUNCTION. The ops of the lines
        // passed over stay at their defaults.
        number = function->endLine;
    }
    return finish();
}

bool BodyCompiler::finish() {
    if (!open_.empty()) return false;
    for (Op& jump : body_.ops) {
        if (jump.jumpTo < 0) continue;
        const Construct& loop = body_.constructs[size_t(jump.jumpTo)];
        jump.target = jump.leaves ? loop.end + 1 : loop.end;
    }
    return true;
}

}  // namespace

// Rebuilds the block stack above blockBase so that each construct from `open` outwards has its
// block. The real ones must already be there in nesting order; they are moved back into place, and
// IF and WHILE blocks are created between them.
void FunctionCode::restore_blocks(ScriptRunner& runner, const Body& body, int32_t open) {
    std::vector<const Construct*> chain;
    for (int32_t c = open; c >= 0; c = body.constructs[size_t(c)].parent) chain.push_back(&body.constructs[size_t(c)]);
    std::vector<ControlBlock> real;
    for (size_t i = runner.blockBase; i < runner.blocks.size(); ++i) real.push_back(std::move(runner.blocks[i]));
    // Blocks below blockBase are left untouched.
    runner.blocks.resize(runner.blockBase);
    size_t next = 0;
    // The chain was gathered innermost first, so it is walked backwards to push the outermost
    // block first.
    for (size_t i = chain.size(); i-- > 0;) {
        const Construct& c = *chain[i];
        if (c.real) {  // on the stack in this order (a mismatch would leave it short, not crash)
            if (next < real.size()) runner.blocks.push_back(std::move(real[next++]));
            continue;
        }
        ControlBlock& block = runner.blocks.emplace_back();
        block.kind = c.kind;
        block.startLine = c.start;
        block.endLine = c.end;
    }
}

// ELSEIF conditions name their own lines.
int32_t FunctionCode::chosen_branch(ScriptRunner& runner, const TokenLine* lines, const Op& op, int32_t number) {
    // Returns the line to go on with. `lines` is indexed by script line number, not by position in
    // the body. With IF on 10, ELSEIF on 12 and ENDIF on 16: a true IF gives 11, else a true
    // ELSEIF gives 13, else 16.
    if (condition_holds(runner, lines[number], *op.program, op.comparison)) return number + 1;
    int32_t chosen = op.other;
    for (const Branch& branch : op.branches) {
        runner.currentLine = branch.line;
        if (!branch.program || condition_holds(runner, lines[branch.line], *branch.program, branch.comparison)) {
            chosen = branch.line + 1;
            break;
        }
    }
    // The branch tests moved currentLine, so it is put back to the IF's line before the chosen
    // line runs.
    runner.currentLine = number;
    return chosen;
}

int32_t FunctionCode::jump(ScriptRunner& runner, const Op& op) {
    // The count was fixed at compile time from the real constructs being left, so those blocks
    // must be the topmost ones here.
    for (int32_t k = 0; k < op.pops; ++k) runner.blocks.pop_back();
    return op.target;
}

FunctionCode::FunctionCode() = default;
FunctionCode::~FunctionCode() = default;

// Destroys the bodies, so pointers handed out by top_level() and body() are dead afterwards.
// Clearing image_ makes the next attach start afresh even for the same image.
void FunctionCode::reset() {
    image_ = nullptr;
    bodies_.clear();
    topLevel_.reset();
}

void FunctionCode::attach(ScriptRunner& runner) {
    if (runner.image == image_) return;
    reset();
    image_ = runner.image;
    // One empty slot per function; each is filled when body() first asks for it.
    bodies_.resize(image_->functions.functions.size());
}

const FunctionCode::Body* FunctionCode::top_level(ScriptRunner& runner) {
    attach(runner);
    if (!topLevel_) {
        topLevel_ = std::make_unique<Body>();
        // The outcome is kept even on failure, so a script that cannot be compiled is tried once
        // and then gives null each time.
        topLevel_->compiled = BodyCompiler(runner, *topLevel_).run_top_level();
    }
    return topLevel_->compiled ? topLevel_.get() : nullptr;
}

const FunctionCode::Body* FunctionCode::body(ScriptRunner& runner, const UserFunction& function) {
    attach(runner);
    // The slot is found by pointer distance, so `function` must be the element inside the image's
    // own function list; a copy would give a meaningless index.
    std::unique_ptr<Body>& body = bodies_[size_t(&function - image_->functions.functions.data())];
    if (!body) {
        body = std::make_unique<Body>();
        body->compiled = BodyCompiler(runner, *body).run(function);
    }
    return body->compiled ? body.get() : nullptr;
}

}  // namespace wisp
