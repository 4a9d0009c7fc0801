// The statement executor: assignments, calls, conditionals, loops, selections, jumps, return and exit.
//
// Block-opening lines find their other lines by scanning forward once; the result is kept in
// the runner's `blockShapes` for the line (and for the blocks of its kind nested in it), so a
// loop that opens again does not rescan.
#include "errors/error_codes.h"
#include "engine/statements.h"
#include "engine/statement_steps.h"

#include "engine/arrays.h"
#include "engine/calls.h"
#include "engine/declarations.h"
#include "engine/expression.h"
#include "engine/object_members.h"
#include "engine/operators.h"
#include "engine/script_runner.h"
#include "engine/variable_access.h"
#include "engine/variables.h"
#include "frontend/keywords.h"
#include "values/array_block.h"

namespace wisp {

// Both `=` and a token that is no assignment sign give OP_END, so a caller that gets OP_END must
// also test for TK_EQUAL before it treats the line as a plain store.
OperatorId compound_operator(TokenKind kind) {
    switch (kind) {
        case TK_PLUS_ASSIGN: return OP_ADD;
        case TK_MINUS_ASSIGN: return OP_SUBTRACT;
        case TK_SLASH_ASSIGN: return OP_DIVIDE;
        case TK_STAR_ASSIGN: return OP_MULTIPLY;
        case TK_AMPERSAND_ASSIGN: return OP_CONCAT;
        default: return OP_END;
    }
}

namespace {

// Callers pass the index just behind what they have parsed; any token left there raises the error
// at its own column. This relies on each token line ending in TK_END.
void expect_end(ScriptRunner& runner, const TokenLine& line, int32_t index) {
    if (line[index].kind != TK_END) runner.fail(ERR_UNEXPECTED_TEXT, line[index].column);
}

// The line number is used as the index without an offset, and the scans below read up to and
// including line_count(), so the table must have an entry at that index.
const TokenLine& line_tokens(ScriptRunner& runner, int32_t number) { return runner.image->tokenLines[size_t(number)]; }

// The -1 for a line that starts with no keyword lets the scan skip it before comparing; otherwise
// it would match the unused -1 entries of kShapeRules.
int32_t first_keyword(ScriptRunner& runner, int32_t number) {
    const Token& first = line_tokens(runner, number)[0];
    return first.kind == TK_KEYWORD ? first.i32 : -1;
}

// A conditional whose THEN is its last token opens a block.
bool opens_if_block(const TokenLine& line) {
    // The last token is TK_END, so THEN is looked for at size() - 2: `If $a Then` has 4 tokens and
    // THEN at index 2. The size test keeps that index from wrapping below zero.
    return is_keyword(line[0], KW_IF) && line.size() >= 2 && is_keyword(line[line.size() - 2], KW_THEN);
}

// ---- block shapes ----

enum class ShapeKind { If, While, Do, For, Selection };

struct ShapeRule {
    int32_t openA, openB;    // keywords that open a nested block of the same kind
    int32_t closeA, closeB;  // keywords that close it
    int32_t branchA, branchB;  // lines recorded at depth 0 (-1: none)
    int32_t notClosedError;
};

// Indexed by int(ShapeKind), so the rows must stay in the order of that enum. SELECT and SWITCH
// share one row because either can nest in the other, and one stack then matches both.
constexpr ShapeRule kShapeRules[] = {
    /* If */ {KW_IF, -1, KW_END_IF, -1, KW_ELSE_IF, KW_ELSE, ERR_IF_NOT_CLOSED},
    /* While */ {KW_WHILE, -1, KW_END_WHILE, -1, -1, -1, ERR_WHILE_NOT_CLOSED},
    /* Do */ {KW_DO, -1, KW_UNTIL, -1, -1, -1, ERR_DO_NOT_CLOSED},
    /* For */ {KW_FOR, -1, KW_NEXT, -1, -1, -1, ERR_FOR_NOT_CLOSED},
    /* Selection */ {KW_SELECT, KW_SWITCH, KW_END_SELECT, KW_END_SWITCH, KW_CASE, -1, ERR_SELECT_NOT_CLOSED},
};

// Blocks of the same kind nested inside are matched on the way (a stack of their opening lines)
// and keep their shapes too, so deep nesting is scanned once, not once per level.
[[gnu::noinline]] BlockShape& scan_block_shape(ScriptRunner& runner, int32_t start, ShapeKind kind) {
    std::vector<BlockShape>& shapes = runner.blockShapes;
    // One resize makes room for every line of the image, so later scans do not grow the vector.
    // if_statement depends on this: it holds a reference to its shape while conditions run, and a
    // call in them may scan other blocks.
    if (shapes.size() <= size_t(start)) shapes.resize(size_t(runner.image->line_count()) + 2);
    BlockShape& shape = shapes[size_t(start)];
    // An endLine of 0 means "not scanned yet". A closing line comes after its opening line, so a
    // real shape never holds 0.
    if (shape.endLine != 0) return shape;
    const ShapeRule& rule = kShapeRules[int(kind)];
    std::vector<int32_t> open{start};
    shape.branchLines.clear();
    for (int32_t number = start + 1; number <= runner.image->line_count(); ++number) {
        int32_t keyword = first_keyword(runner, number);
        if (keyword < 0) continue;
        if (keyword == rule.openA || keyword == rule.openB) {
            // A one-line IF has no ENDIF of its own. Pushing it would let it take the ENDIF of the
            // block around it, and every match after that would be off by one.
            if (kind != ShapeKind::If || opens_if_block(line_tokens(runner, number))) {
                open.push_back(number);
                // A nested block may have been scanned before on its own; without the clear its
                // branch lines would be recorded twice.
                shapes[size_t(number)].branchLines.clear();
            }
        } else if (keyword == rule.closeA || keyword == rule.closeB) {
            shapes[size_t(open.back())].endLine = number;
            open.pop_back();
            if (open.empty()) return shape;
        } else if (keyword == rule.branchA || keyword == rule.branchB) {
            shapes[size_t(open.back())].branchLines.push_back(number);
        }
    }
    // Blocks still open keep endLine 0, so a later run scans them again and fails again. Their
    // half-collected branches are dropped; nested blocks that were closed keep their shapes.
    for (int32_t line : open) shapes[size_t(line)].branchLines.clear();
    runner.fail(rule.notClosedError, -1);
}

// The shape of the block opened at line `start`, scanned on its first use.
inline BlockShape& block_shape(ScriptRunner& runner, int32_t start, ShapeKind kind) {
    std::vector<BlockShape>& shapes = runner.blockShapes;
    if (size_t(start) < shapes.size() && shapes[size_t(start)].endLine != 0) return shapes[size_t(start)];
    return scan_block_shape(runner, start, kind);
}

// The loop fields are left to the caller, which fills them through the returned reference at once,
// before another block can be pushed.
ControlBlock& push_block(ScriptRunner& runner, BlockKind kind, int32_t start, int32_t end) {
    ControlBlock& block = runner.blocks.emplace_back();
    block.kind = kind;
    block.startLine = start;
    block.endLine = end;
    return block;
}

// The innermost block of the running function, which the closing line expects to be of `kind`.
ControlBlock& top_block(ScriptRunner& runner, int32_t errorCode) {
    // Blocks below blockBase belong to the callers of the running function and must not be
    // touched. Only the presence of a block is tested here; next_statement_general tests the kind
    // itself.
    if (runner.blocks.size() <= runner.blockBase) runner.fail(errorCode, -1);
    return runner.blocks.back();
}

// Leaves `index` on the token behind the expression, where callers look for THEN or the end of the
// line.
bool condition(ScriptRunner& runner, const TokenLine& line, int32_t& index) {
    Variant value;
    evaluate(runner, line, index, value);
    return value.to_bool();
}

// The same through the program for the expression at `index`, when the caller has it.
bool condition(ScriptRunner& runner, const TokenLine& line, int32_t& index, const ExpressionProgram* program) {
    return program ? run_condition(runner, line, *program, index) : condition(runner, line, index);
}

// ---- assignment ----

OperatorId assignment_operator_checked(ScriptRunner& runner, const TokenLine& line, int32_t& index);

// The variable or element target of an assignment, then its operator (`index` moves past it).
inline OperatorId assignment_operator(ScriptRunner& runner, const TokenLine& line, int32_t& index) {
    // The plain `=` is decided here without a call; every other sign goes to the checked version.
    if (line[index].kind == TK_EQUAL) {
        ++index;
        return OP_END;
    }
    return assignment_operator_checked(runner, line, index);
}

OperatorId assignment_operator_checked(ScriptRunner& runner, const TokenLine& line, int32_t& index) {
    // assignment() has already sent members of objects to member_statement, so a member sign here
    // follows a value that is no object. Testing it first gives that error instead of the general
    // "assignment expected".
    if (line[index].kind == TK_MEMBER) runner.fail(ERR_NOT_AN_OBJECT, line[index].column);
    const Token& sign = line[index];
    OperatorId op = compound_operator(sign.kind);
    if (sign.kind != TK_EQUAL && op == OP_END) runner.fail(ERR_ASSIGNMENT_EXPECTED, sign.column);
    ++index;
    return op;
}

}  // namespace

namespace {

// `$v[a]...[z] op= value` whose subscripts are Int32 values in range and whose value runs no call:
// the element is selected once, without a Subscripts parse. False (nothing run) for other
// statements.
bool element_assignment_fast(ScriptRunner& runner, const TokenLine& line, Variant& target,
                             const ExpressionProgram* const* subscriptPrograms, int32_t count,
                             const ExpressionProgram& valueProgram) {
    int32_t flat;
    // `target` must already be known to be an array. A value that runs a call is refused because
    // the call could resize the array, and `flat` would then point at the wrong element.
    if (program_calls(valueProgram) ||
        !element_index_in_place(runner, line, subscriptPrograms, count, *target.array(), flat))
        return false;
    // Each subscript program ends at its "]", so one more is the sign. In `$v[1] = 5` the "]" is
    // token 3 and the sign is token 4.
    int32_t index = program_end(*subscriptPrograms[count - 1]) + 1;
    const Token& sign = line[index];
    OperatorId op = compound_operator(sign.kind);
    // No error is raised here: returning false sends the line through the general path, which
    // raises its errors in the usual order.
    if (op == OP_END && sign.kind != TK_EQUAL) return false;
    ++index;
    const Variant* in_place = value_in_place(runner, line, valueProgram);
    Variant value;
    // When the value can be read in place no program runs, so `index` has to be moved to the
    // program's end by hand for the check that follows.
    if (in_place) {
        value.assign(*in_place);
        index = program_end(valueProgram);
    } else {
        run_program(runner, line, valueProgram, index, value);
    }
    expect_end(runner, line, index);
    // The element is touched only after the value was computed and the line end checked, so a line
    // that fails leaves the element as it was.
    if (op == OP_END) element_for_store(target, flat) = std::move(value);
    else apply_operator_fast(op, element_for_write(target, flat), value);
    return true;
}

}  // namespace

// The element is selected again after the right side ran when a call there may have resized or
// replaced the array.
void element_assignment(ScriptRunner& runner, const TokenLine& line, Variant* target,
                        const ExpressionProgram* const* subscriptPrograms, int32_t count,
                        const ExpressionProgram* valueProgram) {
    const Token& name = line[0];
    if (!target) runner.fail(ERR_UNDECLARED_VARIABLE, name.column);
    if (!target->is_array()) runner.fail(ERR_NOT_AN_ARRAY, line[1].column);
    // When the fast path returns false it has run nothing, so the general path can start again at
    // token 1 without evaluating a subscript or a call twice.
    if (subscriptPrograms && valueProgram &&
        element_assignment_fast(runner, line, *target, subscriptPrograms, count, *valueProgram))
        return;
    int32_t index = 1;
    Subscripts subscripts;
    // The subscript values are kept in `subscripts`, so the element can be selected a second time
    // below without running the subscript expressions again.
    parse_subscripts(runner, line, index, subscripts, subscriptPrograms);
    int32_t flat = parsed_element_index(runner, *target, subscripts);  // its errors come before the operator's
    OperatorId op = assignment_operator(runner, line, index);
    Variant value;
    if (valueProgram) run_program(runner, line, *valueProgram, index, value);
    else evaluate(runner, line, index, value);
    expect_end(runner, line, index);
    // Without a program it is not known whether the value ran a call, so the index is worked out
    // again in that case too. A call may have changed the dimensions, and with them the flat
    // index.
    if (!valueProgram || program_calls(*valueProgram)) flat = parsed_element_index(runner, *target, subscripts);
    if (op == OP_END) element_for_store(*target, flat) = std::move(value);
    else apply_operator_fast(op, element_for_write(*target, flat), value);
}

namespace {

// `$s = $s & a & b ...` with $s a String: the texts of a, b, ... are gathered first and then
// appended in place, so a loop that grows a text this way stays linear. The evaluation order
// and errors are those of the plain evaluation (reading $s cannot fail); a call among the
// operands that changed $s makes the value the text $s had before and the tail.
bool append_in_place(ScriptRunner& runner, const TokenLine& line, Variant& target, const ExpressionProgram& program) {
    // With an expansion option on, reading $s could give a text other than the stored one, and
    // appending to the stored text would be wrong. Token 2 is the first operand (`$s`, `=`, `$s`),
    // and it must resolve to the very variable being assigned.
    if (!target.is_string() || runner.options.expandEnvInStrings || runner.options.expandVarsInStrings ||
        runner.variables->find(LOOKUP_AUTO, line[2]) != &target)
        return false;
    WString before = target.text();  // shared: a change to $s meanwhile makes a new block
    Variant tail;
    int32_t index = 2;
    run_append_tail(runner, line, program, index, tail);
    expect_end(runner, line, index);
    // This compares addresses, not characters. `before` keeps its block alive, so no new text can
    // take the same address, and equal pointers mean that $s still holds the block it had at the
    // start.
    if (target.is_string() && target.text().c_str() == before.c_str()) {
        // Gives up the extra share before the append. With `before` still holding the block,
        // mutable_text() would have to copy the whole text on each pass of the loop.
        before = WString();
        target.mutable_text().append(tail.text());
    } else {
        // Plain evaluation reads $s before it runs the call. If $s is "ab" and the call sets it to
        // "x" and returns "c", the result is "abc", not "xc".
        target.set_text(before.append(tail.text()));
    }
    return true;
}

}  // namespace

// The rest of an assignment to a plain variable once its target and operator are known: the
// value from `index` (through `program` when there is one), then the store.
void assign_value(ScriptRunner& runner, const TokenLine& line, Variant* target, OperatorId op,
                  const ExpressionProgram* program, int32_t index) {
    const Token& name = line[0];
    Variant value;
    // The two in-place routes need an existing variable and a plain `=`. Both must leave `index`
    // and the target untouched when they return false, because the general route below starts from
    // the same place.
    if (op == OP_END && target && program && program_appends(*program) &&
        append_in_place(runner, line, *target, *program))
        return;
    if (op == OP_END && target && program && update_in_place(runner, line, *program, index, *target)) {
        expect_end(runner, line, index);
        return;
    }
    if (program) run_program(runner, line, *program, index, value);
    else evaluate_uncompiled(runner, line, index, value, -1);
    expect_end(runner, line, index);
    // The value has been evaluated by now, so its effects and errors come before the undeclared
    // error. A compound sign fails even when declaring is optional, since `$x += 1` has no old
    // value to add to.
    if (!target) {
        if (op != OP_END || runner.options.mustDeclare) runner.fail(ERR_UNDECLARED_VARIABLE, name.column);
        runner.variables->set(LOOKUP_AUTO, 0, value, name);
        return;
    }
    // The store comes after the value and the line end were accepted, so on a failed line it is
    // not reached.
    if (op == OP_END) *target = std::move(value);
    else apply_operator_fast(op, *target, value);
}

// The target of an assignment: an existing variable that is no constant, or null.
void fail_constant_assignment(ScriptRunner& runner, const Token& name) {
    runner.fail(ERR_ASSIGN_TO_CONSTANT, name.column);
}

namespace {

void assignment(ScriptRunner& runner, const TokenLine& line) {
    // Runs before the kind of assignment is known, so a constant is refused for element and member
    // assignments as well, and before a subscript or value is evaluated.
    Variant* target = assignment_target(runner, line[0]);
    if (line[1].kind == TK_OPEN_BRACKET) {
        // The executor has no bound subscript programs here; the nulls make element_assignment
        // parse the subscripts and evaluate the value from the tokens.
        element_assignment(runner, line, target, nullptr, 0, nullptr);
        return;
    }
    // A member sign on a variable that holds no object, or on a missing one, falls through to
    // assignment_operator, which raises the error.
    if (target && target->is(VariantKind::ComVariant) && line[1].kind == TK_MEMBER) {
        member_statement(runner, line, 1, *target);
        return;
    }
    int32_t index = 1;
    OperatorId op = assignment_operator(runner, line, index);
    assign_value(runner, line, target, op, runner.expressions->find(runner, line, index, -1), index);
}

// ---- conditionals ----

}  // namespace

const TokenLine& conditional_action(ScriptRunner& runner, int32_t lineNumber, int32_t thenIndex) {
    const TokenLine& line = line_tokens(runner, lineNumber);
    // Sized for all lines at once, so the reference returned stays good while the action runs and
    // other one-line conditionals store theirs.
    if (runner.actionLines.size() <= size_t(lineNumber)) runner.actionLines.resize(size_t(runner.image->line_count()) + 2);
    TokenLine& action = runner.actionLines[size_t(lineNumber)];
    // Empty tokens mean "not made yet": a finished copy holds at least the closing TK_END. For `If
    // $a Then Exit` THEN is token 2, so tokens 3 and 4 (EXIT and the end) are copied.
    if (action.tokens.empty()) action.tokens.assign(line.tokens.begin() + thenIndex + 1, line.tokens.end());
    return action;
}

namespace {

void one_line_if(ScriptRunner& runner, const TokenLine& line, int32_t thenIndex, int32_t& nextLine) {
    // The action after THEN runs as a line of its own; the copy is made once per script line.
    bool cached = runner.currentLine >= 1 && runner.currentLine <= runner.image->line_count() &&
                  &line == &line_tokens(runner, runner.currentLine);
    // In `If a Then If b Then ...` the inner IF runs from the outer action, not from the script
    // line. Both have the same line number, so caching the inner action would find the outer one
    // in its slot and run that instead; it gets a copy of its own.
    if (!cached) {
        TokenLine local;
        local.tokens.assign(line.tokens.begin() + thenIndex + 1, line.tokens.end());
        execute_statement(runner, local, nextLine);
        return;
    }
    execute_statement(runner, conditional_action(runner, runner.currentLine, thenIndex), nextLine);
}

}  // namespace

void if_statement(ScriptRunner& runner, const TokenLine& line, int32_t& nextLine, const ExpressionProgram* program) {
    int32_t index = 1;
    bool taken = condition(runner, line, index, program);
    if (!is_keyword(line[index], KW_THEN)) runner.fail(ERR_MISSING_THEN, line[index].column);
    // Anything behind THEN makes this the one-line form, which pushes no block. When its condition
    // is false, nextLine keeps the value the caller gave it.
    if (line[index + 1].kind != TK_END) {
        if (taken) one_line_if(runner, line, index, nextLine);
        return;
    }
    int32_t start = runner.currentLine;
    BlockShape& shape = block_shape(runner, start, ShapeKind::If);
    // Zero stands for "no branch chosen yet"; a chosen line is at least start + 1, so the two
    // cannot be confused.
    int32_t chosen = taken ? start + 1 : 0;
    bool elseSeen = false;
    for (int32_t branch : shape.branchLines) {
        // The lines after the chosen branch are read only for the order of the branches.
        if (chosen && shape.branchesChecked) break;
        const TokenLine& branchLine = line_tokens(runner, branch);
        // Errors in an ELSEIF condition or in the order of branches should name the branch line,
        // so currentLine moves there and is put back after the loop.
        runner.currentLine = branch;
        // Once an ELSE was seen any further branch fails, an ELSEIF as well as a second ELSE.
        if (elseSeen) runner.fail(ERR_ELSE_TWICE, branchLine[0].column);
        if (is_keyword(branchLine[0], KW_ELSE)) {
            elseSeen = true;
            if (!chosen) chosen = branch + 1;
        } else if (!chosen) {
            int32_t at = 1;
            bool branchTaken = condition(runner, branchLine, at);
            if (!is_keyword(branchLine[at], KW_THEN)) runner.fail(ERR_MISSING_THEN, branchLine[at].column);
            expect_end(runner, branchLine, at + 1);
            if (branchTaken) chosen = branch + 1;
        }
    }
    // Reached only when no branch raised an error, so a block with misplaced branches is checked
    // again, and fails again, each time it is opened.
    shape.branchesChecked = true;
    runner.currentLine = start;
    push_block(runner, BLOCK_IF, start, shape.endLine);
    nextLine = chosen ? chosen : shape.endLine;
}

void else_statement(ScriptRunner& runner, int32_t& nextLine) {
    ControlBlock& block = top_block(runner, ERR_ELSE_OUTSIDE_IF);
    // The jump goes past ENDIF because the block is popped here; running ENDIF as well would pop a
    // block that belongs to something else. endLine is read first, since the pop ends the life of
    // `block`.
    nextLine = block.endLine + 1;
    runner.blocks.pop_back();
}

void end_if(ScriptRunner& runner) {
    top_block(runner, ERR_ENDIF_UNMATCHED);
    runner.blocks.pop_back();
}

// ---- loops ----

void while_statement(ScriptRunner& runner, const TokenLine& line, int32_t& nextLine, const ExpressionProgram* program) {
    int32_t index = 1;
    bool running = condition(runner, line, index, program);
    expect_end(runner, line, index);
    int32_t start = runner.currentLine;
    const BlockShape& shape = block_shape(runner, start, ShapeKind::While);
    // A loop that does not start pushes nothing, so it must skip ENDWHILE too. A loop that starts
    // leaves nextLine alone and runs on into its body.
    if (running) push_block(runner, BLOCK_WHILE, start, shape.endLine);
    else nextLine = shape.endLine + 1;
}

void end_while(ScriptRunner& runner, int32_t& nextLine, int32_t headerLine, const ExpressionProgram* program) {
    ControlBlock& block = top_block(runner, ERR_ENDWHILE_UNMATCHED);
    // The start line is copied out because the condition may run a call that pushes blocks of its
    // own, after which `block` may no longer be a valid reference.
    int32_t here = runner.currentLine, start = block.startLine;
    // The condition is the WHILE line's: errors in it name that line.
    runner.currentLine = start;
    const TokenLine& header = line_tokens(runner, start);
    int32_t index = 1;
    // `program` was bound for the WHILE on headerLine; if the innermost block began on another
    // line, the condition is evaluated from that line's tokens instead.
    bool running = condition(runner, header, index, start == headerLine ? program : nullptr);
    expect_end(runner, header, index);
    runner.currentLine = here;
    if (running) {
        // Goes to the line after WHILE, not to WHILE itself, which would push a second block for
        // the same loop.
        nextLine = start + 1;
    } else {
        runner.blocks.pop_back();
    }
}

namespace {

void until_statement(ScriptRunner& runner, const TokenLine& line, int32_t& nextLine) {
    ControlBlock& block = top_block(runner, ERR_UNTIL_UNMATCHED);
    int32_t start = block.startLine;
    int32_t index = 1;
    // The test stands on the UNTIL line and true ends the loop. DO tests nothing, so the body has
    // run once before this is first reached.
    bool done = condition(runner, line, index);
    expect_end(runner, line, index);
    if (done) runner.blocks.pop_back();
    else nextLine = start + 1;
}

bool counted_loop_runs(const Variant& variable, const Variant& limit, const Variant& step) {
    static const Variant zero = [] { Variant v; v.set_double(0.0); return v; }();
    // The sign of the step picks the direction. A step of 0 counts as upward, so such a loop
    // repeats for as long as the variable is not above the limit.
    bool down = step.is(VariantKind::Int32) ? step.int32_payload() < 0 : less(step, zero);
    if (variable.is(VariantKind::Int32) && limit.is(VariantKind::Int32))
        return down ? variable.int32_payload() >= limit.int32_payload()
                    : variable.int32_payload() <= limit.int32_payload();
    // Both limits are inclusive: `!less(limit, variable)` reads as variable <= limit. From 3 to 1
    // with step -1 the body runs for 3, 2 and 1 and stops at 0.
    return down ? !less(variable, limit) : !less(limit, variable);
}

// The loop variable: a local (created as Int32 0), or an element of it, whose store `pin`
// then keeps alive while the loop holds the pointer.
Variant* loop_variable(ScriptRunner& runner, const TokenLine& line, int32_t& index, ArrayPin& pin) {
    const Token& name = line[1];
    if (name.kind != TK_VARIABLE) runner.fail(ERR_FOR_SYNTAX, name.column);
    uint32_t flags = 0;
    Variant* variable = runner.variables->find(LOOKUP_LOCAL, name, &flags);
    if (!variable) variable = runner.variables->set(LOOKUP_LOCAL, 0, Variant::from_int32(0), name);
    if (flags & VAR_CONST) runner.fail(ERR_ASSIGN_TO_CONSTANT, name.column);
    // On return `index` is on the token behind the loop target, where for_statement expects IN or
    // `=`: token 2 for a plain variable, or the one after the subscripts of an element.
    index = 2;
    if (variable->is_array() && line[2].kind == TK_OPEN_BRACKET) {
        index = 1;
        ArrayBlock* store = nullptr;
        variable = select_variable_for_write(runner, line, index, LOOKUP_LOCAL, true, &flags, &store);
        pin = ArrayPin(store);
    }
    return variable;
}

void collection_loop(ScriptRunner& runner, const TokenLine& line, int32_t index, Variant* variable,
                     ArrayPin& pin, int32_t& nextLine) {
    int32_t start = runner.currentLine;
    int32_t at = index + 1;
    Variant collection;
    evaluate(runner, line, at, collection);
    expect_end(runner, line, at);
    const BlockShape& shape = block_shape(runner, start, ShapeKind::For);
    const int32_t column = line[index + 1].column;
    // The first element, and what the later steps need: an object's enumerator, or the index.
    Variant first, step;
    bool any = false;
    if (collection.is(VariantKind::ComVariant)) {
        *variable = collection;
        any = next_collection_element(runner, collection, step, first, column);
    } else {
        if (!collection.is_array()) runner.fail(ERR_NOT_AN_OBJECT, column);
        const int32_t origin[] = {0};
        // The dimension is tested first because an array whose first dimension is 0 has no element
        // at the origin; it then counts as an empty collection.
        Variant* element = array_dimension(collection, 1) >= 1 ? array_element(collection, origin, true) : nullptr;
        any = element != nullptr;
        if (any) first = *element;
        step.set_int32(0);
    }
    if (!any) {
        // An empty collection leaves an empty text in the loop variable, pushes no block and goes
        // on after NEXT.
        variable->set_text(WString());
        nextLine = shape.endLine + 1;
        return;
    }
    *variable = std::move(first);
    // The block reuses the fields of a counted loop: `limit` holds the collection and `step` the
    // enumerator or the current index. The `collection` flag is what keeps step_int32_counter from
    // adding that index to the loop variable.
    ControlBlock& block = push_block(runner, BLOCK_FOR, start, shape.endLine);
    block.collection = true;
    block.loopVariable = variable;
    block.variableStore = std::move(pin);
    block.limit = std::move(collection);
    block.step = std::move(step);
    block.column = column;
}

void for_statement(ScriptRunner& runner, const TokenLine& line, int32_t& nextLine) {
    int32_t index = 0;
    ArrayPin pin;
    Variant* variable = loop_variable(runner, line, index, pin);
    if (is_keyword(line[index], KW_IN)) {
        collection_loop(runner, line, index, variable, pin, nextLine);
        return;
    }
    if (line[index].kind != TK_EQUAL) runner.fail(ERR_FOR_SYNTAX, line[index].column);
    ++index;
    Variant first, limit, step;
    evaluate(runner, line, index, first);
    if (!is_keyword(line[index], KW_TO)) runner.fail(ERR_FOR_SYNTAX, line[index].column);
    *variable = std::move(first);
    // The first value is already stored, so the limit and step expressions see it: `For $i = 5 To
    // $i + 2` runs up to 7.
    ++index;
    evaluate(runner, line, index, limit);
    if (is_keyword(line[index], KW_STEP)) {
        ++index;
        evaluate(runner, line, index, step);
    } else {
        step.set_int32(1);
    }
    expect_end(runner, line, index);
    // Start and limit given as texts become numbers, since counting and the limit test are
    // numeric. The Double also sends NEXT through the general path, which adds with
    // apply_operator_fast.
    if (variable->is_string()) variable->set_double(variable->to_double());
    if (limit.is_string()) limit.set_double(limit.to_double());
    int32_t start = runner.currentLine;
    const BlockShape& shape = block_shape(runner, start, ShapeKind::For);
    // A loop that runs no pass still leaves the first value in its variable. No block is pushed,
    // so NEXT is skipped as well.
    if (!counted_loop_runs(*variable, limit, step)) {
        nextLine = shape.endLine + 1;
        return;
    }
    ControlBlock& block = push_block(runner, BLOCK_FOR, start, shape.endLine);
    block.loopVariable = variable;
    // The pin moves into the block so that the array store behind an element used as counter lives
    // until the block is popped.
    block.variableStore = std::move(pin);
    block.limit = std::move(limit);
    block.step = std::move(step);
}

}  // namespace

void next_statement_general(ScriptRunner& runner, int32_t& nextLine) {
    ControlBlock& block = top_block(runner, ERR_NEXT_UNMATCHED);
    // A block left open by a statement given up on the way (not by any well-formed script).
    if (block.kind != BLOCK_FOR) runner.fail(ERR_NEXT_UNMATCHED, -1);
    bool again;
    if (block.collection && block.limit.is(VariantKind::ComVariant)) {
        Variant element;
        again = next_collection_element(runner, block.limit, block.step, element, block.column);
        if (again) *block.loopVariable = std::move(element);
    } else if (block.collection) {
        int32_t position = block.step.int32_payload();
        // `position` is the index of the element handed out last. With 3 elements, 0 and 1 go on
        // and 2 ends the loop, leaving the last element in the variable.
        again = position < array_dimension(block.limit, 1) - 1;
        if (again) {
            block.step.set_int32(++position);
            Variant* element = array_element_at(block.limit, position, true);
            if (element) *block.loopVariable = *element;
            else block.loopVariable->set_text(WString());
        }
    } else {  // next_statement stepped the Int32 counters
        // The step is added before the test, so a counter that ends its loop stays one step past
        // the last pass: 4 after `1 To 3`.
        apply_operator_fast(OP_ADD, *block.loopVariable, block.step);
        again = counted_loop_runs(*block.loopVariable, block.limit, block.step);
    }
    if (again) nextLine = block.startLine + 1;
    else runner.blocks.pop_back();
}

namespace {

// BREAK and CONTINUE with an optional level count.
void loop_jump(ScriptRunner& runner, const TokenLine& line, bool leave, int32_t& nextLine) {
    int32_t levels = 1;
    if (line[1].kind != TK_END) {
        int32_t index = 1;
        Variant value;
        evaluate(runner, line, index, value);
        expect_end(runner, line, index);
        levels = value.to_int32();
    }
    // A level count of zero or less does nothing, and the script goes on with the next line.
    if (levels <= 0) return;
    for (;;) {
        if (runner.blocks.size() <= runner.blockBase) runner.fail(ERR_LOOP_JUMP_OUTSIDE, -1);
        ControlBlock& block = runner.blocks.back();
        // Only loops count as levels; conditionals and selections on the way are popped without
        // counting. With 2 levels inside an IF in a WHILE in a FOR, the IF goes, the WHILE takes
        // the count to 1 and the FOR to 0.
        if (is_loop(block.kind) && --levels == 0) {
            if (leave) {
                nextLine = block.endLine + 1;
                runner.blocks.pop_back();
            } else {
                // Continuing goes to the closing line, which does the step or the test of the
                // loop, so the block has to stay on the stack for it.
                nextLine = block.endLine;
            }
            return;
        }
        runner.blocks.pop_back();
    }
}

// ---- selections ----

// Enters a SELECT or SWITCH block at the first branch whose CASE line `matches` (or its CASE
// ELSE), or after the block when none does.
template <class CaseTest>
void enter_selection(ScriptRunner& runner, BlockKind kind, int32_t& nextLine, CaseTest matches) {
    int32_t start = runner.currentLine;
    const BlockShape& shape = block_shape(runner, start, ShapeKind::Selection);
    if (shape.branchLines.empty()) runner.fail(ERR_SELECT_NOT_CLOSED, -1);
    int32_t chosen = 0;
    for (int32_t branch : shape.branchLines) {
        const TokenLine& caseLine = line_tokens(runner, branch);
        runner.currentLine = branch;
        bool taken;
        // CASE ELSE is taken where it stands: the search stops there and branches behind it are
        // not tested.
        if (is_keyword(caseLine[1], KW_ELSE)) {
            expect_end(runner, caseLine, 2);
            taken = true;
        } else {
            taken = matches(caseLine);
        }
        if (taken) {
            chosen = branch;
            break;
        }
    }
    runner.currentLine = start;
    push_block(runner, kind, start, shape.endLine);
    // With no match the closing line runs next and pops the block, so the block is pushed in
    // either case.
    nextLine = chosen ? chosen + 1 : shape.endLine;
}

void select_statement(ScriptRunner& runner, int32_t& nextLine) {
    enter_selection(runner, BLOCK_SELECT, nextLine, [&runner](const TokenLine& caseLine) {
        int32_t index = 1;
        bool taken = condition(runner, caseLine, index);
        expect_end(runner, caseLine, index);
        return taken;
    });
}

// Whether a case list matches the switch value: items "expr" or "expr TO expr", comma-separated.
bool case_matches(ScriptRunner& runner, const TokenLine& caseLine, const Variant& value) {
    int32_t index = 1;
    for (;;) {
        Variant low;
        evaluate(runner, caseLine, index, low);
        bool match;
        if (is_keyword(caseLine[index], KW_TO)) {
            ++index;
            Variant high;
            evaluate(runner, caseLine, index, high);
            // Both ends belong to the range: `1 To 5` matches 1 and 5.
            match = !less(value, low) && !less(high, value);
        } else {
            match = equal(value, low);
        }
        // Returns at the first match, so later items in the list are not evaluated and the line
        // end is not checked.
        if (match) return true;
        if (caseLine[index].kind != TK_COMMA) break;
        ++index;
    }
    expect_end(runner, caseLine, index);
    return false;
}

void switch_statement(ScriptRunner& runner, const TokenLine& line, int32_t& nextLine) {
    if (line[1].kind == TK_END) runner.fail(ERR_INVALID_EXPRESSION, line[1].column);
    int32_t index = 1;
    Variant value;
    evaluate(runner, line, index, value);
    expect_end(runner, line, index);
    // The switch value was evaluated once above, and each CASE line is compared with that same
    // value, so a change to a variable in it during the tests has no effect.
    enter_selection(runner, BLOCK_SWITCH, nextLine,
                    [&runner, &value](const TokenLine& caseLine) { return case_matches(runner, caseLine, value); });
}

void fall_through(ScriptRunner& runner, const TokenLine& line, int32_t& nextLine) {
    expect_end(runner, line, 1);
    for (;;) {
        if (runner.blocks.size() <= runner.blockBase) runner.fail(ERR_FALLTHROUGH_OUTSIDE, line[0].column);
        BlockKind kind = runner.blocks.back().kind;
        if (kind == BLOCK_SELECT || kind == BLOCK_SWITCH) break;
        // Conditionals and loops opened inside the branch are left on the way out to the
        // selection.
        runner.blocks.pop_back();
    }
    ControlBlock& block = runner.blocks.back();
    const BlockShape& shape = block_shape(runner, block.startLine, ShapeKind::Selection);
    for (int32_t branch : shape.branchLines) {
        if (branch > runner.currentLine) {
            nextLine = branch + 1;
            return;
        }
    }
    // In the last branch there is nothing to fall into, so the selection is left behind its
    // closing line and its block is popped here.
    nextLine = block.endLine + 1;
    runner.blocks.pop_back();
}

// ---- with, return, exit, function lines ----

void with_statement(ScriptRunner& runner, const TokenLine& line) {
    // There is a single slot for the WITH object, and holding a ComVariant is what marks it as in
    // use.
    if (runner.withObject.is(VariantKind::ComVariant)) runner.fail(ERR_WITH_NESTED, line[0].column);
    if (line[1].kind != TK_VARIABLE) runner.fail(ERR_WITH_NEEDS_OBJECT, line[1].column);
    int32_t index = 1;
    Variant object;
    read_variable(runner, line, index, object);
    if (!object.is(VariantKind::ComVariant)) runner.fail(ERR_WITH_NEEDS_OBJECT, line[1].column);
    expect_end(runner, line, index);
    runner.withObject = std::move(object);
}

// Evaluates a statement's argument from `index` (through `program` when the caller has it);
// `onAbort` runs before an abort passes on.
template <typename OnAbort>
void evaluate_argument(ScriptRunner& runner, const TokenLine& line, int32_t& index, Variant& value, OnAbort onAbort,
                       const ExpressionProgram* program = nullptr) {
    try {
        if (program) run_program(runner, line, *program, index, value);
        else evaluate(runner, line, index, value);
    } catch (const ScriptAbort&) {
        onAbort();
        throw;
    }
}

}  // namespace

void return_statement_general(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram* program) {
    if (!runner.variables->in_function()) runner.fail(ERR_KEYWORD_CANNOT_START, -1);
    if (line[1].kind != TK_END) {
        int32_t index = 1;
        CallFrame& frame = runner.frame();
        // The value is written straight into the frame's result. If it aborts, leaveLoop is set
        // first so the body still ends, and `returned` stays unset.
        evaluate_argument(runner, line, index, *frame.result, [&] { runner.leaveLoop = true; }, program);
        frame.returned = true;
        // Set before the line end is checked, so text left over behind the value raises its error
        // but the body ends all the same.
        runner.leaveLoop = true;
        expect_end(runner, line, index);
    }
    runner.leaveLoop = true;
}

namespace {

void exit_statement(ScriptRunner& runner, const TokenLine& line) {
    RunHost& start = *runner.host;
    start.exitReason = EXIT_BY_STATEMENT;
    if (line[1].kind != TK_END) {
        int32_t index = 1;
        Variant code;
        // An abort while the exit code is computed still ends the script; exitCode then keeps the
        // value it had.
        evaluate_argument(runner, line, index, code, [&] { runner.state = RS_TERMINATING; });
        expect_end(runner, line, index);
        start.exitCode = code.to_int32();
        if (runner.options.errorExitCode && start.exitCode >= 0x7FFFF000)
            runner.report_runtime_error(ERR_EXIT_CODE_RESERVED, line[1].column);
    }
    runner.state = RS_TERMINATING;
}

// Reached when execution runs into a function's text from above: the body is skipped and the
// script goes on behind its last line.
void function_line(ScriptRunner& runner, const TokenLine& line, int32_t& nextLine) {
    const UserFunction* function = runner.find_function(line[1].text);
    if (function) nextLine = function->endLine + 1;
}

void keyword_statement(ScriptRunner& runner, const TokenLine& line, int32_t& nextLine) {
    if (is_declaration_keyword(line[0].i32)) {
        execute_declaration(runner, line, 0);
        return;
    }
    switch (line[0].i32) {
        case KW_IF: if_statement(runner, line, nextLine, nullptr); break;
        case KW_ELSE:
        // Reaching either line in the normal flow means that the branch above has finished.
        // if_statement has already tested the ELSEIF conditions, so none is evaluated here.
        case KW_ELSE_IF: else_statement(runner, nextLine); break;
        case KW_END_IF: end_if(runner); break;
        case KW_END_SELECT:
        case KW_END_SWITCH:
            top_block(runner, ERR_ENDSELECT_UNMATCHED);
            runner.blocks.pop_back();
            break;
        case KW_WHILE: while_statement(runner, line, nextLine, nullptr); break;
        case KW_END_WHILE: end_while(runner, nextLine, 0, nullptr); break;
        case KW_DO: {
            int32_t start = runner.currentLine;
            // The shape is an argument, so it is found before push_block runs: a DO without its
            // UNTIL fails with no block left behind.
            push_block(runner, BLOCK_DO, start, block_shape(runner, start, ShapeKind::Do).endLine);
            break;
        }
        case KW_UNTIL: until_statement(runner, line, nextLine); break;
        case KW_FOR: for_statement(runner, line, nextLine); break;
        case KW_NEXT: next_statement(runner, nextLine); break;
        case KW_BREAK_LOOP: loop_jump(runner, line, true, nextLine); break;
        case KW_NEXT_ITERATION: loop_jump(runner, line, false, nextLine); break;
        case KW_SELECT: select_statement(runner, nextLine); break;
        case KW_SWITCH: switch_statement(runner, line, nextLine); break;
        // The branch above has ended. Unlike ELSE, this jumps to the closing line itself, which
        // then pops the block.
        case KW_CASE: nextLine = top_block(runner, ERR_CASE_OUTSIDE).endLine; break;
        case KW_FALL_THROUGH: fall_through(runner, line, nextLine); break;
        case KW_FUNCTION: function_line(runner, line, nextLine); break;
        // Ends the body without setting `returned`, so a result is not marked as given.
        case KW_END_FUNCTION: runner.leaveLoop = true; break;
        case KW_RETURN: return_statement(runner, line, nullptr); break;
        case KW_EXIT: exit_statement(runner, line); break;
        case KW_WITH: with_statement(runner, line); break;
        case KW_END_WITH:
            expect_end(runner, line, 1);
            // A text is no ComVariant, which frees the slot for another WITH and makes a leading
            // member raise its error again.
            runner.withObject.set_text(WString());
            break;
        default: runner.fail(ERR_KEYWORD_CANNOT_START, -1);
    }
}

}  // namespace

// The caller sets nextLine to where the script should go on; only statements that jump overwrite
// it. A one-line IF comes back in here with its action as the line.
void execute_statement(ScriptRunner& runner, const TokenLine& line, int32_t& nextLine) {
    const Token& first = line[0];
    switch (first.kind) {
        case TK_KEYWORD: keyword_statement(runner, line, nextLine); break;
        case TK_BUILTIN: {
            int32_t index = 0;
            Variant result;
            // The result is dropped. Only the call is parsed, so anything behind its closing
            // parenthesis fails the line end check, while the user function case below evaluates a
            // whole expression.
            call_builtin(runner, line, index, result);
            expect_end(runner, line, index);
            break;
        }
        case TK_VARIABLE: assignment(runner, line); break;
        case TK_USER_FUNCTION: {
            int32_t index = 0;
            Variant result;
            evaluate(runner, line, index, result);
            expect_end(runner, line, index);
            break;
        }
        case TK_MEMBER:
            if (!runner.withObject.is(VariantKind::ComVariant)) runner.fail(ERR_MEMBER_OUTSIDE_WITH, first.column);
            member_statement(runner, line, 0, runner.withObject);
            break;
        case TK_END: break;
        default: runner.fail(ERR_ILLEGAL_TEXT, first.column);
    }
}

}  // namespace wisp
