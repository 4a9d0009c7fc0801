// Compiled expressions: the compiler (the evaluator's parse without the evaluation) and the loop
// that runs a program, with in-place fast paths for Int32 and Double operands.
#include "engine/expression_program.h"

#include <new>

#include "engine/call_arguments.h"
#include "engine/calls.h"
#include "engine/expression.h"
#include "engine/expression_rules.h"
#include "engine/macros.h"
#include "engine/script_runner.h"
#include "engine/variable_access.h"
#include "engine/variables.h"
#include "errors/error_codes.h"
#include "values/array_block.h"

namespace wisp {

using namespace expr;

namespace {

enum Code : uint8_t {
    C_CONST,          // push constants[arg]
    C_STRING,         // push the text of token arg (expanded when an option says so)
    C_VARIABLE,       // push the variable at token arg (no subscripts)
    C_ARRAY,          // push a reference to the array variable at token arg, whose subscripts follow
    C_SUBSCRIPT,      // check the subscript value on top (its expression starts at token arg)
    C_ELEMENT,        // replace the reference and the `count` subscripts above it by the element
    C_ELEMENT_BY_VARIABLE,  // push the element `$v[$w]...` of the array variable at token arg, its
                            // `count` subscripts plain variables (C_ARRAY, then C_VARIABLE and
                            // C_SUBSCRIPT per subscript, then C_ELEMENT, in one)
    C_BUILTIN,        // push the result of the built-in call at token arg
    C_USER,           // push the result of the script-function call at token arg
    C_PLACE,          // push Int32 0: the place of a call's result, below its arguments
    C_CALL_BUILTIN,   // call the built-in at token arg with the `count` values on top
    C_CALL_USER,      // call the script function `extra` with the `count` values on top
    C_MACRO,          // push the macro at token arg
    C_UNARY,          // apply op to the top value
    C_BINARY,         // apply op to the two top values
    C_BINARY_CONST,   // apply op to the top value and constants[arg]
    C_BINARY_VAR,     // apply op to the top value and the variable at token arg (no subscripts)
    C_SHORT_CIRCUIT,  // AND/OR: when the top value decides, make it the result and go to arg
};

constexpr int32_t kMaxDepth = 16;  // deeper expressions keep using the evaluator

}  // namespace

struct Instruction {
    Code code;
    uint8_t op;     // OperatorId
    uint8_t count;  // C_ELEMENT: subscripts; C_CALL_*: arguments
    int32_t arg;
    int32_t extra = 0;  // C_CALL_USER: index of the function
};

struct ExpressionProgram {
    std::vector<Instruction> code;
    std::vector<Variant> constants;
    int32_t endIndex = 0;
    bool appends = false;  // see program_appends
};

namespace {

// The evaluator's parse over token kinds: operands become pushes, applied operators become
// instructions. Any path on which the evaluator would fail makes the expression uncompilable.
class Compiler {
public:
    Compiler(const FunctionTable& functions, const TokenLine& line, int32_t stop, ExpressionProgram& out,
             int32_t base = 0)
        : functions_(functions), line_(line), stop_(stop), out_(out), base_(base) {
        ops_.push_back({OP_END, -1, 0});
    }

    // True when the expression at `index` compiled; `out.endIndex` is where it ended.
    bool run(int32_t index);

private:
    struct PendingOperator {
        OperatorId op;
        int32_t jump;     // its short-circuit instruction, or -1
        int32_t skipEnd;  // where the skip would end
    };
    const FunctionTable& functions_;
    const TokenLine& line_;
    int32_t stop_;
    ExpressionProgram& out_;
    int32_t base_;  // values below this expression (a subscript inside another)
    std::vector<PendingOperator> ops_;
    int32_t depth_ = 0;
    bool lastWasOperand_ = false;

    void emit(Code code, OperatorId op, int32_t arg, int32_t count = 0, int32_t extra = 0) {
        out_.code.push_back({code, uint8_t(op), uint8_t(count), arg, extra});
    }
    bool push_value() { return base_ + ++depth_ <= kMaxDepth; }
    bool element(int32_t& index);
    int32_t add_constant(Variant value) {
        out_.constants.push_back(std::move(value));
        return int32_t(out_.constants.size()) - 1;
    }
    bool operand(int32_t& index);
    bool apply_top(int32_t index);
    bool call(int32_t& index);
    int32_t arguments(int32_t open, int32_t close);
};

// The arguments of a well-formed list, each compiled with the ")" as its stop; their count,
// or -1 (the call then evaluates them itself and raises the list's errors).
int32_t Compiler::arguments(int32_t open, int32_t close) {
    int32_t at = open + 1, count = 0;
    if (at == close) return 0;
    for (;;) {
        Compiler argument(functions_, line_, close, out_, base_ + depth_);
        if (!argument.run(at) || !push_value()) return -1;
        ++count;
        at = out_.endIndex;
        if (at == close) return count;
        if (line_[at].kind != TK_COMMA || at + 1 == close) return -1;
        ++at;
    }
}

// call -> name "(" ( expression ( "," expression )* )? ")". Arguments are compiled into the
// program unless the call must gather them itself: by-reference parameters, a count that is
// an error, a list the compiler cannot read.
bool Compiler::call(int32_t& index) {
    const Token& name = line_[index];
    bool builtin = name.kind == TK_BUILTIN;
    int32_t function = builtin ? -1 : functions_.find(name.text);
    bool inlined = builtin || function >= 0;
    if (function >= 0) {
        const UserFunction& f = functions_.functions[size_t(function)];
        for (const UserParameter& p : f.params) inlined = inlined && !p.byReference;
    }
    int32_t close = line_[index + 1].kind == TK_OPEN_PAREN ? matching_close(line_, index + 1) : -1;
    if (close < 0) return false;
    if (inlined) {
        size_t mark = out_.code.size();
        int32_t saved = depth_;
        emit(C_PLACE, OP_END, 0);
        int32_t count = push_value() ? arguments(index + 1, close) : -1;
        if (function >= 0 && count >= 0) {
            const UserFunction& f = functions_.functions[size_t(function)];
            if (count < f.minParams || count > f.maxParams) count = -1;
        }
        depth_ = saved;
        if (count >= 0) {
            emit(builtin ? C_CALL_BUILTIN : C_CALL_USER, OP_END, index, count, function);
            index = close + 1;
            return true;
        }
        out_.code.resize(mark);  // the call evaluates its arguments itself
    }
    emit(builtin ? C_BUILTIN : C_USER, OP_END, index);
    index = close + 1;
    return true;
}

bool Compiler::operand(int32_t& index) {
    const Token& t = line_[index];
    switch (t.kind) {
        case TK_INT32: emit(C_CONST, OP_END, add_constant(Variant::from_int32(t.i32))); ++index; break;
        case TK_INT64: {
            Variant v;
            v.set_int64(t.i64);
            emit(C_CONST, OP_END, add_constant(std::move(v)));
            ++index;
            break;
        }
        case TK_DOUBLE: {
            Variant v;
            v.set_double(t.dbl);
            emit(C_CONST, OP_END, add_constant(std::move(v)));
            ++index;
            break;
        }
        case TK_KEYWORD: {
            Variant v;
            if (t.i32 == KW_DEFAULT) v.set_default_keyword();
            else v.set_bool(t.i32 == KW_TRUE);
            emit(C_CONST, OP_END, add_constant(std::move(v)));
            ++index;
            break;
        }
        case TK_STRING: emit(C_STRING, OP_END, index); ++index; break;
        case TK_VARIABLE:
            if (line_[index + 1].kind == TK_OPEN_BRACKET) {
                if (!element(index)) return false;
            } else {
                emit(C_VARIABLE, OP_END, index);
                ++index;
            }
            break;
        case TK_BUILTIN:
        case TK_USER_FUNCTION:
            if (!call(index)) return false;
            break;
        case TK_MACRO: emit(C_MACRO, OP_END, index); ++index; break;
        default: return false;  // members
    }
    lastWasOperand_ = true;
    return push_value();
}

// element -> variable ( "[" expression "]" )+ : the reference, each subscript's code and check,
// then the selection.
bool Compiler::element(int32_t& index) {
    int32_t name = index;
    int32_t end = index + 1, plain = 0;
    while (line_[end].kind == TK_OPEN_BRACKET && line_[end + 1].kind == TK_VARIABLE &&
           line_[end + 2].kind == TK_CLOSE_BRACKET && plain < kMaxArrayDimensions) {
        end += 3;
        ++plain;
    }
    if (plain > 0 && line_[end].kind != TK_OPEN_BRACKET) {
        emit(C_ELEMENT_BY_VARIABLE, OP_END, name, plain);
        index = end;
        return true;  // operand() counts the element
    }
    emit(C_ARRAY, OP_END, name);
    if (!push_value()) return false;
    ++index;
    int32_t count = 0;
    while (line_[index].kind == TK_OPEN_BRACKET) {
        if (++count > kMaxArrayDimensions) return false;
        int32_t start = ++index;
        Compiler subscript(functions_, line_, -1, out_, base_ + depth_);
        if (!subscript.run(index)) return false;
        index = out_.endIndex;
        if (line_[index].kind != TK_CLOSE_BRACKET) return false;
        ++index;
        emit(C_SUBSCRIPT, OP_END, start);
        if (!push_value()) return false;
    }
    depth_ -= count + 1;  // operand() counts the element
    emit(C_ELEMENT, OP_END, name, count);
    return true;
}

bool Compiler::apply_top(int32_t index) {
    PendingOperator top = ops_.back();
    ops_.pop_back();
    if (is_unary(top.op)) {
        if (depth_ < 1) return false;
        emit(C_UNARY, top.op, 0);
        return true;
    }
    if (depth_ < 2) return false;
    --depth_;
    Instruction& last = out_.code.back();
    if (last.code == C_CONST) {
        last.code = C_BINARY_CONST;
        last.op = uint8_t(top.op);
    } else if (last.code == C_VARIABLE) {
        last.code = C_BINARY_VAR;
        last.op = uint8_t(top.op);
    } else {
        emit(C_BINARY, top.op, 0);
    }
    if (top.jump >= 0) {
        // The evaluated right operand must end where the skipped one would.
        if (index != top.skipEnd) return false;
        out_.code[size_t(top.jump)].arg = int32_t(out_.code.size());
    }
    return true;
}

bool Compiler::run(int32_t index) {
    for (;;) {
        const Token& t = line_[index];
        if (index != stop_ && is_operand_token(t)) {
            if (!operand(index)) return false;
            continue;
        }
        OperatorId op = index == stop_ ? OP_END : operator_of(t, lastWasOperand_);
        for (bool waiting = true; waiting;) {
            switch (kActions[ops_.back().op][op]) {
                case A_PUSH: {
                    PendingOperator pending{op, -1, 0};
                    ++index;
                    lastWasOperand_ = false;
                    if ((op == OP_AND || op == OP_OR) && depth_ > 0) {
                        bool unclosed = false;
                        pending.skipEnd = skipped_operand_end(line_, index, stop_, unclosed);
                        if (unclosed) return false;
                        pending.jump = int32_t(out_.code.size());
                        emit(C_SHORT_CIRCUIT, op, 0);
                    }
                    ops_.push_back(pending);
                    waiting = false;
                    break;
                }
                case A_APPLY:
                    if (!apply_top(index)) return false;
                    break;
                case A_CLOSE:
                    while (ops_.back().op != OP_OPEN) {
                        if (ops_.back().op == OP_END || !apply_top(index)) return false;
                    }
                    ops_.pop_back();
                    ++index;
                    lastWasOperand_ = true;
                    waiting = false;
                    break;
                case A_FINISH:
                    if (depth_ != 1) return false;
                    out_.endIndex = index;
                    return true;
                default: return false;
            }
        }
    }
}

// ---- running ----

bool expansion_on(const ScriptRunner& runner) {
    return runner.options.expandEnvInStrings || runner.options.expandVarsInStrings;
}

// The value stack of one run: entry 0 is the caller's result, the others live in place.
class Stack {
public:
    explicit Stack(Variant& result) : result_(result) {}
    ~Stack() {
        while (size_ > 1) pop();
    }
    Stack(const Stack&) = delete;
    Stack& operator=(const Stack&) = delete;

    Variant& top() { return size_ == 1 ? result_ : slots()[size_ - 2]; }
    Variant& from_top(int32_t k) { return size_ - 1 - k == 0 ? result_ : slots()[size_ - 2 - k]; }
    Variant& under_top() { return size_ == 2 ? result_ : slots()[size_ - 3]; }
    Variant& push() {
        if (size_++ == 0) {
            result_.reset();
            return result_;
        }
        return *new (&slots()[size_ - 2]) Variant();
    }
    void pop() { slots()[--size_ - 1].~Variant(); }  // never entry 0

private:
    Variant& result_;
    alignas(Variant) unsigned char storage_[(kMaxDepth - 1) * sizeof(Variant)];
    int32_t size_ = 0;
    Variant* slots() { return std::launder(reinterpret_cast<Variant*>(storage_)); }
};

// Column of the k-th "[" after the variable at token `name`, for error 122.
int32_t bracket_column(const TokenLine& line, int32_t name, int32_t k) {
    int32_t depth = 0;
    for (int32_t i = name + 1;; ++i) {
        TokenKind kind = line[i].kind;
        if (kind == TK_OPEN_BRACKET && depth++ == 0 && k-- == 0) return line[i].column;
        if (kind == TK_CLOSE_BRACKET) --depth;
    }
}

// The flat index of the subscripts of an element of `block` read at token `name`; a count that
// is not the block's (at the first "[") or a value out of range (at its "[") is error 122.
template <class BracketColumn>
[[gnu::always_inline]] inline int32_t checked_flat(ScriptRunner& runner, const TokenLine& line, int32_t name,
                                                  const ArrayBlock& block, const int32_t* subscripts, int32_t count,
                                                  BracketColumn bracketColumn) {
    if (count != block.dimension_count()) runner.fail(ERR_SUBSCRIPT_RANGE, line[name + 1].column);
    int32_t flat = 0;
    for (int32_t k = 0; k < count; ++k) {
        int32_t size = block.size(k);
        if (subscripts[k] >= size) runner.fail(ERR_SUBSCRIPT_RANGE, bracketColumn(k));
        flat = flat * size + subscripts[k];
    }
    return flat;
}

// The element `flat` of `block` into `slot`, as a read gives it (an uncreated one is "").
[[gnu::always_inline]] inline void read_element(ScriptRunner& runner, ArrayBlock& block, int32_t flat, Variant& slot) {
    if (block.is_created(flat)) {
        slot.assign(block.element(flat));
        expand_read_text(runner, slot);
    } else {
        slot.set_text(WString());
    }
}

void after_call(ScriptRunner& runner) {
    if (runner.state == RS_TERMINATING) throw ScriptAbort{};
}

// The instructions from `pc` on, over a stack that holds what the earlier ones left.
[[gnu::always_inline]] inline void run_code(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram& program, int32_t pc,
                     Stack& stack) {
    const Instruction* code = program.code.data();
    const int32_t count = int32_t(program.code.size());
    for (; pc < count; ++pc) {
        const Instruction& in = code[pc];
        switch (in.code) {
            case C_CONST: stack.push().assign(program.constants[size_t(in.arg)]); break;
            case C_STRING: {
                const WString& text = line[in.arg].text;
                Variant& v = stack.push();
                if (expansion_on(runner)) v.set_text(expand_text(runner, text));
                else v.set_text(text);
                break;
            }
            case C_VARIABLE: {
                const Token& name = line[in.arg];
                Variant* v = runner.variables->find(LOOKUP_AUTO, name);
                if (v && !(v->is_string() && expansion_on(runner))) {
                    stack.push().assign(*v);
                } else {
                    int32_t at = in.arg;
                    read_variable(runner, line, at, stack.push());
                }
                break;
            }
            case C_ARRAY: {
                const Token& name = line[in.arg];
                Variant* v = runner.variables->find(LOOKUP_AUTO, name);
                if (!v) runner.fail(ERR_UNDECLARED_VARIABLE, name.column);
                if (!v->is_array()) runner.fail(ERR_NOT_AN_ARRAY, line[in.arg + 1].column);
                stack.push().set_reference(v);
                break;
            }
            case C_SUBSCRIPT: {
                Variant& v = stack.top();
                int32_t s = v.is(VariantKind::Int32) ? v.int32_payload() : v.to_int32();
                if (s < 0) runner.fail(ERR_INVALID_SUBSCRIPT, line[in.arg].column);
                v.set_int32(s);
                break;
            }
            case C_ELEMENT: {
                int32_t count = in.count;
                Variant& slot = stack.from_top(count);
                Variant* array = slot.reference();
                // A call in the subscripts may have changed the variable.
                if (!array->is_array()) runner.fail(ERR_NOT_AN_ARRAY, line[in.arg + 1].column);
                int32_t subscripts[kMaxArrayDimensions];
                for (int32_t k = 0; k < count; ++k) subscripts[k] = stack.from_top(count - 1 - k).int32_payload();
                int32_t flat = checked_flat(runner, line, in.arg, *array->array(), subscripts, count,
                                            [&](int32_t k) { return bracket_column(line, in.arg, k); });
                for (int32_t k = 0; k < count; ++k) stack.pop();
                read_element(runner, *array->array(), flat, slot);
                break;
            }
            case C_ELEMENT_BY_VARIABLE: {
                const Token& name = line[in.arg];
                Variant* array = runner.variables->find(LOOKUP_AUTO, name);
                if (!array) runner.fail(ERR_UNDECLARED_VARIABLE, name.column);
                if (!array->is_array()) runner.fail(ERR_NOT_AN_ARRAY, line[in.arg + 1].column);
                int32_t count = in.count, subscripts[kMaxArrayDimensions];
                for (int32_t k = 0; k < count; ++k) {  // "[" $w "]" each
                    const Token& subscript = line[in.arg + 2 + 3 * k];
                    const Variant* v = runner.variables->find(LOOKUP_AUTO, subscript);
                    if (!v) runner.fail(ERR_UNDECLARED_VARIABLE, subscript.column);
                    int32_t s;
                    if (v->is(VariantKind::Int32)) {
                        s = v->int32_payload();
                    } else {
                        Variant read(*v);
                        expand_read_text(runner, read);
                        s = read.to_int32();
                    }
                    if (s < 0) runner.fail(ERR_INVALID_SUBSCRIPT, subscript.column);
                    subscripts[k] = s;
                }
                int32_t flat = checked_flat(runner, line, in.arg, *array->array(), subscripts, count,
                                            [&](int32_t k) { return line[in.arg + 1 + 3 * k].column; });
                read_element(runner, *array->array(), flat, stack.push());
                break;
            }
            case C_PLACE: stack.push(); break;
            case C_CALL_BUILTIN:
            case C_CALL_USER: {
                int32_t count = in.count;
                Variant& result = stack.from_top(count);
                std::span<Variant> args;
                if (count > 0) args = std::span<Variant>(&stack.from_top(count - 1), size_t(count));
                if (in.code == C_CALL_BUILTIN) invoke_builtin(runner, line[in.arg], args, result);
                else invoke_function(runner, runner.image->functions.functions[size_t(in.extra)], args, result);
                for (int32_t k = 0; k < count; ++k) stack.pop();
                after_call(runner);
                break;
            }
            case C_BUILTIN: {
                int32_t at = in.arg;
                call_builtin(runner, line, at, stack.push());
                after_call(runner);
                break;
            }
            case C_USER: {
                int32_t at = in.arg;
                call_function(runner, line, at, stack.push());
                after_call(runner);
                break;
            }
            case C_MACRO: {
                const Token& t = line[in.arg];
                if (!macro_evaluate(runner, t.text, stack.push())) runner.fail(ERR_UNKNOWN_MACRO, t.column);
                break;
            }
            case C_UNARY: {
                Variant& v = stack.top();
                apply_operator(OperatorId(in.op), v, v);
                break;
            }
            case C_BINARY:
                apply_operator_fast(OperatorId(in.op), stack.under_top(), stack.top());
                stack.pop();
                break;
            case C_BINARY_CONST: apply_operator_fast(OperatorId(in.op), stack.top(), program.constants[size_t(in.arg)]); break;
            case C_BINARY_VAR: {
                const Token& name = line[in.arg];
                Variant* v = runner.variables->find(LOOKUP_AUTO, name);
                if (!v) runner.fail(ERR_UNDECLARED_VARIABLE, name.column);
                if (v->is_string() && expansion_on(runner)) {  // the read expands the text
                    int32_t at = in.arg;
                    read_variable(runner, line, at, stack.push());
                    apply_operator_fast(OperatorId(in.op), stack.under_top(), stack.top());
                    stack.pop();
                } else {
                    apply_operator_fast(OperatorId(in.op), stack.top(), *v);
                }
                break;
            }
            case C_SHORT_CIRCUIT: {
                Variant& left = stack.top();
                bool value = left.to_bool();
                if (in.op == uint8_t(OP_AND) ? !value : value) {
                    left.set_bool(in.op == uint8_t(OP_OR));
                    pc = in.arg - 1;
                }
                break;
            }
        }
    }
}


// The operands of a program `$x op y` (y a constant or a variable without subscripts) when
// reading them expands no text; false for other programs.
bool simple_shape(const ExpressionProgram& program) {
    const Instruction* code = program.code.data();
    return program.code.size() == 2 && code[0].code == C_VARIABLE &&
           (code[1].code == C_BINARY_CONST || code[1].code == C_BINARY_VAR);
}

const Variant* right_operand(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram& program) {
    const Instruction& in = program.code[1];
    return in.code == C_BINARY_CONST ? &program.constants[size_t(in.arg)]
                                     : runner.variables->find(LOOKUP_AUTO, line[in.arg]);
}

bool simple_operands(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram& program,
                     const Variant*& left, const Variant*& right) {
    if (!simple_shape(program)) return false;
    left = runner.variables->find(LOOKUP_AUTO, line[program.code[0].arg]);
    right = right_operand(runner, line, program);
    return left && right && !(expansion_on(runner) && (left->is_string() || right->is_string()));
}

}  // namespace

void run_program(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram& program, int32_t& index,
                 Variant& result) {
    const Instruction* code = program.code.data();
    if (program.code.size() == 1) {  // a lone constant or variable: no stack
        if (code->code == C_CONST) {
            result.assign(program.constants[0]);
            index = program.endIndex;
            return;
        }
        if (code->code == C_VARIABLE) {
            Variant* v = runner.variables->find(LOOKUP_AUTO, line[code->arg]);
            if (v && !(v->is_string() && expansion_on(runner))) {
                result.assign(*v);
                index = program.endIndex;
                return;
            }
        }
    }
    const Variant *left, *right;
    if (simple_operands(runner, line, program, left, right) && right != &result) {  // $x op y: no stack
        result.assign(*left);
        apply_operator_fast(OperatorId(code[1].op), result, *right);
        index = program.endIndex;
        return;
    }
    Stack stack(result);
    run_code(runner, line, program, 0, stack);
    index = program.endIndex;
}

bool run_condition(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram& program, int32_t& index) {
    const Variant *left, *right;
    if (simple_operands(runner, line, program, left, right) && left->is(VariantKind::Int32) &&
        right->is(VariantKind::Int32)) {  // an Int32 comparison: no value made
        int32_t a = left->int32_payload(), b = right->int32_payload();
        bool known = true, holds = false;
        switch (OperatorId(program.code[1].op)) {
            case OP_LESS: holds = a < b; break;
            case OP_GREATER: holds = a > b; break;
            case OP_LESS_EQUAL: holds = a <= b; break;
            case OP_GREATER_EQUAL: holds = a >= b; break;
            case OP_EQUAL: holds = a == b; break;
            case OP_NOT_EQUAL: holds = a != b; break;
            default: known = false;
        }
        if (known) {
            index = program.endIndex;
            return holds;
        }
    }
    Variant value;
    run_program(runner, line, program, index, value);
    return value.to_bool();
}

bool program_updates(const ExpressionProgram& program, const TokenLine& line, int32_t variable) {
    return simple_shape(program) && line[program.code[0].arg].text == line[variable].text;
}

bool update_known_in_place(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram& program,
                           Variant& target) {
    if (!target.is_number()) return false;
    const Variant* right = right_operand(runner, line, program);
    if (!right || right == &target || (right->is_string() && expansion_on(runner))) return false;
    apply_operator_fast(OperatorId(program.code[1].op), target, *right);
    return true;
}

bool update_in_place(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram& program, int32_t& index,
                     Variant& target) {
    const Variant *left, *right;
    if (!target.is_number() || !simple_operands(runner, line, program, left, right) || left != &target ||
        right == &target)
        return false;
    apply_operator_fast(OperatorId(program.code[1].op), target, *right);
    index = program.endIndex;
    return true;
}

bool program_appends(const ExpressionProgram& program) { return program.appends; }

int32_t program_end(const ExpressionProgram& program) { return program.endIndex; }

void run_append_tail(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram& program, int32_t& index,
                     Variant& tail) {
    Stack stack(tail);
    stack.push().set_text(WString());
    run_code(runner, line, program, 1, stack);
    index = program.endIndex;
}

namespace {

// Which value an instruction writes, counted from the bottom of the stack (-1: a new one), and
// the stack's depth after it, for a run that starts at `depth`.
struct StackEffect {
    int32_t writes;
    int32_t depth;
};

StackEffect stack_effect(const Instruction& in, int32_t depth) {
    switch (in.code) {
        case C_SUBSCRIPT:
        case C_UNARY:
        case C_SHORT_CIRCUIT:
        case C_BINARY_CONST:
        case C_BINARY_VAR: return {depth - 1, depth};
        case C_ELEMENT:
        case C_CALL_BUILTIN:
        case C_CALL_USER: return {depth - 1 - in.count, depth - in.count};
        case C_BINARY: return {depth - 2, depth - 1};
        default: return {-1, depth + 1};
    }
}

// `$v & a & b ...`: the program reads the variable at its first token and changes that first value only by
// concatenations. (Short-circuit jumps stay inside operands, so a straight scan sees every
// depth.)
bool appends_to_first_variable(const ExpressionProgram& program, int32_t start) {
    if (program.code.size() < 2 || program.code[0].code != C_VARIABLE || program.code[0].arg != start) return false;
    int32_t depth = 1;
    for (size_t pc = 1; pc < program.code.size(); ++pc) {
        const Instruction& in = program.code[pc];
        StackEffect effect = stack_effect(in, depth);
        bool concat = in.op == uint8_t(OP_CONCAT) &&
                      (in.code == C_BINARY || in.code == C_BINARY_CONST || in.code == C_BINARY_VAR);
        if (effect.writes == 0 && !concat) return false;
        depth = effect.depth;
    }
    return depth == 1;
}

}  // namespace

// ---- the cache ----

ExpressionCache::ExpressionCache() = default;
ExpressionCache::~ExpressionCache() = default;

const TokenLine* ExpressionCache::current_actions(const ScriptRunner& runner) { return runner.actionLines.data(); }

void ExpressionCache::reset() {
    image_ = nullptr;
    mainLines_ = nullptr;
    lineCount_ = 0;
    actionLines_ = nullptr;
    actionCount_ = 0;
    slots_.clear();
    programs_.clear();
}

std::vector<ExpressionCache::Entry>* ExpressionCache::slot_of(ScriptRunner& runner, const TokenLine& line) {
    if (!runner.image) return nullptr;
    const std::vector<TokenLine>& main = runner.image->tokenLines;
    if (runner.image != image_ || main.data() != mainLines_ || main.size() != lineCount_) {
        reset();
        image_ = runner.image;
        runnerImage_ = &runner.image;
        mainLines_ = main.data();
        lineCount_ = main.size();
        slots_.resize(lineCount_ * 2);
    }
    const TokenLine* p = &line;
    if (p >= mainLines_ && p < mainLines_ + lineCount_) return &slots_[size_t(p - mainLines_)];
    // Conditional actions: at most one per main line, made once.
    const std::vector<TokenLine>& actions = runner.actionLines;
    actionLines_ = actions.data();
    actionCount_ = actions.size() < lineCount_ ? actions.size() : lineCount_;
    if (p >= actionLines_ && p < actionLines_ + actionCount_) return &slots_[lineCount_ + size_t(p - actionLines_)];
    return nullptr;
}

const ExpressionProgram* ExpressionCache::find_slow(ScriptRunner& runner, const TokenLine& line, int32_t start,
                                                    int32_t stop) {
    if (runner.plainEvaluation) return nullptr;
    std::vector<Entry>* slot = slot_of(runner, line);
    if (!slot || start < 0 || start >= line.size()) return nullptr;
    if (slot->size() < size_t(line.size())) slot->resize(size_t(line.size()));
    Entry& e = (*slot)[size_t(start)];
    if (e.known) return e.stop == stop ? e.program : nullptr;
    const ExpressionProgram* program = compile(runner.image->functions, line, start, stop);
    Entry& stored = (*slot)[size_t(start)];
    stored.known = true;
    stored.stop = stop;
    stored.program = program;
    return program;
}

const ExpressionProgram* ExpressionCache::compile(const FunctionTable& functions, const TokenLine& line,
                                                  int32_t start, int32_t stop) {
    ExpressionProgram program;
    if (!Compiler(functions, line, stop, program).run(start)) return nullptr;
    program.appends = appends_to_first_variable(program, start);
    programs_.push_back(std::move(program));
    return &programs_.back();
}

}  // namespace wisp
