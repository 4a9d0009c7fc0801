// Line code: the records of the image's lines, made on a line's first run, and how each one runs.
#include "engine/line_code.h"

#include "engine/declarations.h"
#include "engine/expression_program.h"
#include "values/array_block.h"
#include "engine/script_runner.h"
#include "engine/statement_steps.h"
#include "engine/statements.h"
#include "engine/variables.h"
#include "frontend/keywords.h"

namespace wisp {

namespace {

// The operator of an assignment sign (OP_END for "="), or OP_OPEN for a token that is none.
OperatorId assignment_sign(TokenKind kind) {
    if (kind == TK_EQUAL) return OP_END;
    OperatorId op = compound_operator(kind);
    return op == OP_END ? OP_OPEN : op;
}

bool ends_at(const TokenLine& line, const ExpressionProgram* program, TokenKind kind) {
    return program && line[program_end(*program)].kind == kind;
}

// The token appended by `$v = $v & x` or `$v &= x` (x a text literal or a plain variable), or 0.
int32_t appended_operand(const TokenLine& line) {
    int32_t at = 0;
    if (line[1].kind == TK_AMPERSAND_ASSIGN) at = 2;
    else if (line[1].kind == TK_EQUAL && line[2].kind == TK_VARIABLE && line[2].text == line[0].text &&
             line[3].kind == TK_AMPERSAND)
        at = 4;
    TokenKind kind = line[at].kind;
    return at && (kind == TK_STRING || kind == TK_VARIABLE) && line[at + 1].kind == TK_END ? at : 0;
}

// The programs of `[a]...[z]` from `index`, each ending at its "]"; `index` ends after them.
// False when one is not compiled or there are more than 64.
bool bracket_programs(ScriptRunner& runner, const TokenLine& line, int32_t& index,
                      std::vector<const ExpressionProgram*>& out) {
    while (line[index].kind == TK_OPEN_BRACKET) {
        const ExpressionProgram* program = runner.expressions->find(runner, line, index + 1, -1);
        if (out.size() == size_t(kMaxArrayDimensions) || !ends_at(line, program, TK_CLOSE_BRACKET)) return false;
        out.push_back(program);
        index = program_end(*program) + 1;
    }
    return true;
}

}  // namespace

void LineCode::reset() {
    image_ = nullptr;
    records_.clear();
    actions_.clear();
    bodyRecords_.clear();
}

void LineCode::attach(ScriptRunner& runner) {
    reset();
    image_ = runner.image;
    records_.resize(runner.image->tokenLines.size());
    actions_.resize(runner.image->tokenLines.size());
    bodyRecords_.resize(runner.image->tokenLines.size());
    ++generation_;
}

// `$v[a]...[z] op= expr` with every subscript and the value compiled.
void LineCode::compile_element(ScriptRunner& runner, Record& record, const TokenLine& line) {
    int32_t index = 1;
    std::vector<const ExpressionProgram*> subscripts;
    if (!bracket_programs(runner, line, index, subscripts) || assignment_sign(line[index].kind) == OP_OPEN) return;
    const ExpressionProgram* value = runner.expressions->find(runner, line, index + 1, -1);
    if (!ends_at(line, value, TK_END)) return;
    record.kind = ELEMENT_ASSIGN;
    record.program = value;
    record.updates = line[index].kind == TK_EQUAL && program_is_operand(*value);
    record.subscripts = std::move(subscripts);
}

void LineCode::compile(ScriptRunner& runner, Record& record, const TokenLine& line, bool action) {
    record.kind = STATEMENT;
    const Token& first = line[0];
    ExpressionCache& programs = *runner.expressions;
    if (first.kind == TK_VARIABLE && line[1].kind == TK_OPEN_BRACKET) {
        compile_element(runner, record, line);
        return;
    }
    if (first.kind == TK_VARIABLE) {
        OperatorId op = assignment_sign(line[1].kind);
        const ExpressionProgram* program = op == OP_OPEN ? nullptr : programs.find(runner, line, 2, -1);
        if (ends_at(line, program, TK_END)) {
            record.kind = ASSIGN;
            record.op = uint8_t(op);
            record.program = program;
            record.updates = op == OP_END && program_updates(*program, line, 0);
            record.appends = program_appends(*program);
            record.at = appended_operand(line);
            if (record.at) record.kind = APPEND;
        }
        return;
    }
    if (first.kind != TK_KEYWORD) return;
    if (is_declaration_keyword(first.i32)) {
        // `LOCAL $v[a]...[z]` alone keeps its sizes' programs.
        record.kind = DECLARE;
        std::vector<const ExpressionProgram*> sizes;
        int32_t index = 2;
        if (declares_sized_item(line) && bracket_programs(runner, line, index, sizes) && line[index].kind == TK_END)
            record.subscripts = std::move(sizes);
        return;
    }
    switch (first.i32) {
        case KW_RETURN:
            record.kind = RETURN;
            if (line[1].kind != TK_END) record.program = programs.find(runner, line, 1, -1);
            return;
        case KW_NEXT: record.kind = NEXT; return;
        case KW_END_WHILE: record.kind = END_WHILE; return;
        case KW_ELSE:
        case KW_ELSE_IF: record.kind = ELSE; return;
        case KW_END_IF: record.kind = END_IF; return;
        default: break;
    }
    if (action) return;  // the other statements run as actions through the executor
    switch (first.i32) {
        case KW_IF: {
            const ExpressionProgram* program = programs.find(runner, line, 1, -1);
            if (!ends_at(line, program, TK_KEYWORD) || line[program_end(*program)].i32 != KW_THEN) return;
            record.program = program;
            record.at = program_end(*program);
            record.kind = line[record.at + 1].kind == TK_END ? IF : IF_ACTION;
            return;
        }
        case KW_WHILE:
            record.kind = WHILE;
            record.program = programs.find(runner, line, 1, -1);
            return;
        default: return;
    }
}

// The assignment of a record once its target is known.
inline void LineCode::assign(ScriptRunner& runner, const Record& record, const TokenLine& line, Variant* target) {
    // The variable read on the right is the target: a number is updated where it lies.
    if (record.updates && target && update_known_in_place(runner, line, *record.program, *target)) return;
    store(runner, record, line, target);
}

void LineCode::store(ScriptRunner& runner, const Record& record, const TokenLine& line, Variant* target) {
    if (!target || record.op != OP_END || record.appends) {
        assign_value(runner, line, target, OperatorId(record.op), record.program, 2);
        return;
    }
    // A plain store of the value: the program ends the line (the record was made so).
    Variant value;
    int32_t index = 2;
    run_program(runner, line, *record.program, index, value);
    *target = std::move(value);
}

// An APPEND to a String target when reading the operand cannot fail, expand or change the
// target: the text grows in place, as the concatenation and the store would leave it.
bool LineCode::append_in_place(ScriptRunner& runner, const TokenLine& line, int32_t operand, Variant* target) {
    if (!target || !target->is_string() || runner.options.expandEnvInStrings || runner.options.expandVarsInStrings)
        return false;
    const Token& token = line[operand];
    if (token.kind == TK_STRING) {
        target->mutable_text().append(token.text);
        return true;
    }
    const Variant* value = runner.variables->find(LOOKUP_AUTO, token);
    if (!value || value == target || !value->is_string()) return false;
    target->mutable_text().append(value->text());
    return true;
}

// The condition of the WHILE line `header`, tested at its ENDWHILE line `number`: its errors name
// the WHILE line.
bool LineCode::while_condition(ScriptRunner& runner, int32_t header, int32_t number,
                               const ExpressionProgram& program, const Int32Comparison& comparison) {
    runner.currentLine = header;
    bool running = condition_holds(runner, image_->tokenLines[size_t(header)], program, comparison);
    runner.currentLine = number;
    return running;
}

[[gnu::always_inline]] inline void LineCode::run_inline(ScriptRunner& runner, Record& record, const TokenLine& line,
                                                        int32_t number, int32_t& nextLine) {
    switch (record.kind) {
        case NEW:
            compile(runner, record, line, &record == &actions_[size_t(number)]);
            run_record(runner, record, line, number, nextLine);
            return;
        case STATEMENT: execute_statement(runner, line, nextLine); return;
        case ASSIGN: assign(runner, record, line, assignment_target(runner, line[0])); return;
        case APPEND: {
            Variant* target = assignment_target(runner, line[0]);
            if (!append_in_place(runner, line, record.at, target)) assign(runner, record, line, target);
            return;
        }
        case ELEMENT_ASSIGN: {
            Variant* target = assignment_target(runner, line[0]);
            const ExpressionProgram* const* subscripts = record.subscripts.data();
            int32_t count = int32_t(record.subscripts.size());
            if (target && target->is_array()) {
                if (record.updates ? store_in_place(runner, line, subscripts, count, *record.program, *target)
                                   : store_number_in_place(runner, line, subscripts, count, *record.program, *target))
                    return;
            }
            element_assignment(runner, line, target, subscripts, count, record.program);
            return;
        }
        case IF: if_statement(runner, line, nextLine, record.program); return;
        case IF_ACTION: {
            int32_t index = 1;
            if (!run_condition(runner, line, *record.program, index)) return;
            if (!record.action) record.action = &conditional_action(runner, number, record.at);
            run_record(runner, actions_[size_t(number)], *record.action, number, nextLine);
            return;
        }
        case ELSE: else_statement(runner, nextLine); return;
        case END_IF: end_if(runner); return;
        case WHILE: while_statement(runner, line, nextLine, record.program); return;
        case END_WHILE: {
            // The condition is the WHILE line's, found from the block the line closes.
            size_t depth = runner.blocks.size();
            if (depth <= runner.blockBase) return end_while(runner, nextLine, record.at, record.program);
            if (runner.blocks.back().startLine != record.at) {
                int32_t start = runner.blocks.back().startLine;
                const TokenLine& header = runner.image->tokenLines[size_t(start)];
                record.at = start;
                record.program = runner.expressions->find(runner, header, 1, -1);
                record.updates = ends_at(header, record.program, TK_END);
            }
            if (!record.updates) return end_while(runner, nextLine, record.at, record.program);
            // end_while's steps for a condition that is the whole WHILE line.
            if (while_condition(runner, record.at, number, *record.program, Int32Comparison())) nextLine = record.at + 1;
            else runner.blocks.pop_back();
            return;
        }
        case NEXT: next_statement(runner, nextLine); return;
        case RETURN: return_statement(runner, line, record.program); return;
        case DECLARE:
            if (record.subscripts.empty() || !declare_array_in_place(runner, line, record.subscripts.data(),
                                                                     int32_t(record.subscripts.size())))
                execute_declaration(runner, line, 0);
            return;
        case BODY_IF: nextLine = FunctionCode::chosen_branch(runner, image_->tokenLines.data(), *record.code, number); return;
        case BODY_IF_JUMP:
            if (condition_holds(runner, line, *record.program, record.code->comparison))
                nextLine = FunctionCode::jump(runner, *record.code);
            return;
        case BODY_IF_RETURN:
            if (condition_holds(runner, line, *record.program, record.code->comparison))
                return_statement(runner, *record.action, record.code->value, record.code->local);
            return;
        case BODY_IF_ACTION:
            if (condition_holds(runner, line, *record.program, record.code->comparison))
                run_record(runner, actions_[size_t(number)], *record.action, number, nextLine);
            return;
        case BODY_RETURN_LOCAL: return_statement(runner, line, record.program, record.code->local); return;
        case BODY_TO_END_IF: nextLine = record.at; return;
        case BODY_NOTHING: return;
        case BODY_WHILE:
            if (!condition_holds(runner, line, *record.program, record.code->comparison)) nextLine = record.at;
            return;
        case BODY_END_WHILE:
            if (while_condition(runner, record.code->other, number, *record.program, record.code->comparison))
                nextLine = record.at;
            return;
        case BODY_JUMP: nextLine = FunctionCode::jump(runner, *record.code); return;
    }
    __builtin_unreachable();  // every kind returns above
}

[[gnu::always_inline]] inline bool LineCode::run_step(ScriptRunner& runner, Record& record, const TokenLine& line,
                                                      int32_t number, int32_t& nextLine) {
    runner.currentLine = number;
    --runner.statementBudget;
    nextLine = number + 1;
    try {
        run_inline(runner, record, line, number, nextLine);
    } catch (const ScriptAbort&) {
        return true;
    }
    return false;
}

void LineCode::run_record(ScriptRunner& runner, Record& record, const TokenLine& line, int32_t number,
                          int32_t& nextLine) {
    run_inline(runner, record, line, number, nextLine);
}

bool LineCode::run_lines(ScriptRunner& runner, int32_t& line) {
    if (runner.image != image_) attach(runner);
    const TokenLine* lines = image_->tokenLines.data();
    Record* records = records_.data();
    const int32_t last = image_->line_count();
    for (;;) {
        if (line < 1 || line > last || runner.statementBudget <= 1) {
            runner.execute_line(line);  // the end of the image, of the statement budget, tracing
        } else {
            int32_t next;
            run_step(runner, records[line], lines[line], line, next);
            line = next;
        }
        if (runner.lineStops) return runner.terminated || runner.leaveLoop;
        if (--runner.pumpCountdown <= 0) return false;
    }
}

// The records of a body's op lines (the others are made on their first run, as for the run loop).
void LineCode::install_body(const FunctionCode::Body& body) {
    using Code = FunctionCode;
    static constexpr Kind kinds[] = {NEW, BODY_IF, BODY_IF_JUMP, BODY_IF_RETURN, BODY_IF_ACTION, BODY_RETURN_LOCAL,
                                     BODY_TO_END_IF,
                                     BODY_NOTHING, BODY_WHILE, BODY_END_WHILE, BODY_JUMP};
    static_assert(sizeof(kinds) == sizeof(Kind) * (Code::OP_JUMP + 1));
    for (int32_t line = body.first; line <= body.last; ++line) {
        const Code::Op& op = body.ops[size_t(line - body.first)];
        if (op.kind == Code::OP_RECORD) continue;
        Record& record = bodyRecords_[size_t(line)];
        record.kind = kinds[op.kind];
        record.code = &op;
        record.program = op.program;
        record.action = op.action;
        record.at = op.target;
    }
    body.installed = generation_;
}

bool LineCode::run_body(ScriptRunner& runner, const FunctionCode::Body& body, int32_t& line, bool& timersFired) {
    return body.topLevel ? run_body_lines<true>(runner, body, line, timersFired)
                         : run_body_lines<false>(runner, body, line, timersFired);
}

template <bool kTopLevel>
bool LineCode::run_body_lines(ScriptRunner& runner, const FunctionCode::Body& body, int32_t& line,
                              bool& timersFired) {
    using Code = FunctionCode;
    if (runner.image != image_) attach(runner);
    if (body.installed != generation_) install_body(body);
    const TokenLine* lines = image_->tokenLines.data();
    Record* records = bodyRecords_.data();
    // Where the run loop takes over, the blocks of the constructs open there go on the stack.
    auto hand_over = [&](int32_t at, int32_t open) {
        Code::restore_blocks(runner, body, open);
        line = at;
        return false;
    };
    for (;;) {
        if (runner.statementBudget <= 1)  // its end, and tracing: the run loop's own line
            return hand_over(line, body.ops[size_t(line - body.first)].open);
        int32_t next;
        if (run_step(runner, records[line], lines[line], line, next)) {
            // The executor goes on after a line that opens or closes a block with the block not
            // opened or not closed.
            const Code::Op& op = body.ops[size_t(line - body.first)];
            if (op.handsOverOnAbort && runner.state != RS_TERMINATING) return hand_over(next, op.open);
        }
        // A function's lines go on inside it (its end line only with leaveLoop); the script's
        // own lines end past their last, where the run loop ends the run.
        line = next;
        if (runner.lineStops) {
            if (runner.terminated || runner.leaveLoop) return true;
        } else if (--runner.pumpCountdown > 0) {
            if (!kTopLevel || line <= body.last) continue;
        }
        if (uint32_t(line - body.first) > uint32_t(body.last - body.first)) return false;  // the script's end
        if (!runner.full_round(timersFired)) return true;
        if (runner.state == RS_WAITING) return hand_over(line, body.ops[size_t(line - body.first)].open);
    }
}

}  // namespace wisp
