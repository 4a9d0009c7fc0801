// Statements the line code (engine/line_code.cpp) runs directly, with the expression programs it
// bound on a line's first run. Each does exactly what the statement does; a null program means
// "look it up", as the statement executor does.
#pragma once

#include <cstdint>

#include "engine/expression_program.h"
#include "engine/operators.h"
#include "engine/script_runner.h"
#include "engine/variables.h"
#include "errors/error_codes.h"
#include "frontend/token.h"
#include "values/variant.h"

namespace wisp {

class ScriptRunner;

// The operator of a compound assignment sign (`+=` gives OP_ADD); OP_END for any other token.
OperatorId compound_operator(TokenKind kind);

// An assignment to the variable at line[0]: its target (an existing variable that is no
// constant, or null; error 163 for a constant), then the value from `index` and the store.
[[noreturn]] void fail_constant_assignment(ScriptRunner& runner, const Token& name);
inline Variant* assignment_target(ScriptRunner& runner, const Token& name) {
    uint32_t flags = 0;
    Variant* target = runner.variables->find(LOOKUP_AUTO, name, &flags);
    if (target && (flags & VAR_CONST)) fail_constant_assignment(runner, name);
    return target;
}
void assign_value(ScriptRunner& runner, const TokenLine& line, Variant* target, OperatorId op,
                  const ExpressionProgram* program, int32_t index);

// The same to an element, `$v[...]... op= expr`: `subscriptPrograms` holds one program per "["
// (`count`), each ending at its "]", and `valueProgram` ends at the end of the line.
void element_assignment(ScriptRunner& runner, const TokenLine& line, Variant* target,
                        const ExpressionProgram* const* subscriptPrograms, int32_t count,
                        const ExpressionProgram* valueProgram);

// IF (one-line or block), WHILE, ENDWHILE, NEXT and RETURN. `program` is the program of the
// condition or value at token 1; ENDWHILE's is that of the WHILE line `headerLine`.
void if_statement(ScriptRunner& runner, const TokenLine& line, int32_t& nextLine, const ExpressionProgram* program);
// ELSE or ELSEIF reached from the branch before it (the block is left), and ENDIF.
void else_statement(ScriptRunner& runner, int32_t& nextLine);
void end_if(ScriptRunner& runner);
void while_statement(ScriptRunner& runner, const TokenLine& line, int32_t& nextLine, const ExpressionProgram* program);
void end_while(ScriptRunner& runner, int32_t& nextLine, int32_t headerLine, const ExpressionProgram* program);
// NEXT of a counted loop whose counter, step and limit are Int32 and whose sum does not
// overflow: the Int32 case of adding the step and testing the limit. False (nothing done)
// for other loops.
inline bool step_int32_counter(ControlBlock& block, bool& again) {
    if (block.kind != BLOCK_FOR) return false;
    Variant& variable = *block.loopVariable;
    int32_t sum;
    if (block.collection || !variable.is(VariantKind::Int32) || !block.step.is(VariantKind::Int32) ||
        !block.limit.is(VariantKind::Int32) ||
        __builtin_add_overflow(variable.int32_payload(), block.step.int32_payload(), &sum))
        return false;
    variable.set_int32(sum);
    again = block.step.int32_payload() < 0 ? sum >= block.limit.int32_payload() : sum <= block.limit.int32_payload();
    return true;
}

// NEXT: the Int32 counter steps inline, every other loop (and a NEXT without one) out of line.
void next_statement_general(ScriptRunner& runner, int32_t& nextLine);
inline void next_statement(ScriptRunner& runner, int32_t& nextLine) {
    bool again;
    if (runner.blocks.size() <= runner.blockBase || !step_int32_counter(runner.blocks.back(), again))
        return next_statement_general(runner, nextLine);
    if (again) nextLine = runner.blocks.back().startLine + 1;
    else runner.blocks.pop_back();
}
// RETURN: a value with its program goes inline into the frame's result, the rest out of line.
// A call in the value runs a nested loop, which clears leaveLoop when it ends; the body ends
// also when the value fails. Only a value marked returned is read.
// With `local`, the token of the plain variable the value is, a local that owns its value is
// moved out instead: it ends with the scope, and its read cannot fail (a read that would expand
// a text is left to the program).
void return_statement_general(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram* program);
inline Variant* returned_local(ScriptRunner& runner, const TokenLine& line, int32_t local) {
    Variant* value = local < 0 ? nullptr : runner.variables->owned_local(line[local]);
    if (!value || (value->is_string() && (runner.options.expandEnvInStrings || runner.options.expandVarsInStrings)))
        return nullptr;
    return value;
}
inline void return_statement(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram* program,
                             int32_t local = -1) {
    if (!program || !runner.variables->in_function()) return return_statement_general(runner, line, program);
    CallFrame& frame = runner.frame();
    int32_t index = 1;
    if (Variant* value = returned_local(runner, line, local)) {
        *frame.result = std::move(*value);
        index = program_end(*program);
    } else {
        try {
            run_program(runner, line, *program, index, *frame.result);
        } catch (const ScriptAbort&) {
            runner.leaveLoop = true;
            throw;
        }
    }
    frame.returned = true;
    runner.leaveLoop = true;
    if (line[index].kind != TK_END) runner.fail(ERR_UNEXPECTED_TEXT, line[index].column);
}

// A condition at token 1 of `line` through its program, `$v op n` and `$v op $w` decided in place
// when the variables hold Int32 values (the program decides every other case, and raises the
// reads' errors).
inline bool condition_holds(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram& program,
                            const Int32Comparison& comparison) {
    if (comparison.op != OP_END) {
        const Variant* left = runner.variables->find(LOOKUP_AUTO, line[comparison.variable]);
        if (left && left->is(VariantKind::Int32)) {
            if (comparison.other < 0) return comparison.holds(left->int32_payload(), comparison.constant);
            const Variant* right = runner.variables->find(LOOKUP_AUTO, line[comparison.other]);
            if (right && right->is(VariantKind::Int32))
                return comparison.holds(left->int32_payload(), right->int32_payload());
        }
    }
    int32_t index = 1;
    return run_condition(runner, line, program, index);
}

// The action of the one-line conditional on logical line `lineNumber` (after its THEN at
// `thenIndex`) as a line of its own, made once.
const TokenLine& conditional_action(ScriptRunner& runner, int32_t lineNumber, int32_t thenIndex);

}  // namespace wisp
