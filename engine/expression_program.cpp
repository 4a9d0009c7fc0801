// Compiled expressions: the compiler (the evaluator's parse without the evaluation) and the loop
// that runs a program, with in-place fast paths for Int32 and Double operands.
#include "engine/expression_program.h"

#include <new>

#include "builtins/table/builtin_table.h"
#include "builtins/table/handler_registry.h"
#include "engine/arrays.h"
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
    C_PLAIN_ELEMENT,  // push the element `$v[$w][2]...` of the array variable at token arg, its
                      // `count` subscripts plain variables or Int32 literals (C_ARRAY, then a push
                      // and C_SUBSCRIPT per subscript, then C_ELEMENT, in one)
    C_BUILTIN,        // push the result of the built-in call at token arg
    C_USER,           // push the result of the script-function call at token arg
    C_PLACE,          // push Int32 0: the place of a call's result, below its arguments
    C_CALL_BUILTIN,   // call the built-in at token arg with the `count` values on top
    C_CALL_USER,      // call the script function `extra` with the `count` values on top
    C_CALL_MOD,       // C_CALL_BUILTIN of the remainder built-in (two Int32 values: done inline)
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

// An operand that reads a value where it lies: a constant, a variable without subscripts or an
// element whose subscripts are plain variables (the instruction that pushes it).
struct Operand {
    Code code = C_CONST;
    uint8_t count = 0;
    int32_t arg = 0;
};

// `left op right` over two such operands; in a chain, `join` (OP_AND, OP_OR) links it to the
// terms before.
struct Term {
    Operand left, right;
    OperatorId op = OP_END;
    OperatorId join = OP_END;
};

// What the whole program is, for the runs that need no stack.
enum Form : uint8_t {
    FORM_CODE,     // only the instructions
    FORM_OPERAND,  // one operand (first.left)
    FORM_BINARY,   // one term
    FORM_CHAIN,    // comparisons joined by AND and OR, grouping from the left
};

struct ExpressionProgram {
    std::vector<Instruction> code;
    std::vector<Variant> constants;
    int32_t endIndex = 0;
    bool appends = false;  // see program_appends
    bool calls = false;    // runs a call or a macro, which may change variables
    bool numeric = false;  // every instruction has a case in run_numbers
    mutable uint8_t numberMisses = 0;  // runs that run_numbers gave back (past a limit it is not tried)
    Form form = FORM_CODE;
    Term first;               // FORM_OPERAND, FORM_BINARY and the start of a chain
    std::vector<Term> terms;  // FORM_CHAIN: every term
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
            Code code = !builtin ? C_CALL_USER
                        : count == 2 && builtin_row(name.i32).role == BuiltinRole::math_remainder ? C_CALL_MOD
                                                                                                 : C_CALL_BUILTIN;
            emit(code, OP_END, index, count, function);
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
    while (line_[end].kind == TK_OPEN_BRACKET &&
           (line_[end + 1].kind == TK_VARIABLE || line_[end + 1].kind == TK_INT32) &&
           line_[end + 2].kind == TK_CLOSE_BRACKET && plain < kMaxArrayDimensions) {
        end += 3;
        ++plain;
    }
    if (plain > 0 && line_[end].kind != TK_OPEN_BRACKET) {
        emit(C_PLAIN_ELEMENT, OP_END, name, plain);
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

// The array variable at token `name`: an undeclared name fails at the name, a value that is no
// array at its first "[".
Variant& array_variable(ScriptRunner& runner, const TokenLine& line, int32_t name) {
    Variant* v = runner.variables->find(LOOKUP_AUTO, line[name]);
    if (!v) runner.fail(ERR_UNDECLARED_VARIABLE, line[name].column);
    if (!v->is_array()) runner.fail(ERR_NOT_AN_ARRAY, line[name + 1].column);
    return *v;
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
            case C_ARRAY: stack.push().set_reference(&array_variable(runner, line, in.arg)); break;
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
            case C_PLAIN_ELEMENT: {
                Variant* array = &array_variable(runner, line, in.arg);
                int32_t count = in.count, subscripts[kMaxArrayDimensions];
                for (int32_t k = 0; k < count; ++k) {  // "[" $w "]" or "[" 2 "]" each
                    const Token& subscript = line[in.arg + 2 + 3 * k];
                    int32_t s = subscript.i32;
                    if (subscript.kind != TK_INT32) {
                        const Variant* v = runner.variables->find(LOOKUP_AUTO, subscript);
                        if (!v) runner.fail(ERR_UNDECLARED_VARIABLE, subscript.column);
                        if (v->is(VariantKind::Int32)) {
                            s = v->int32_payload();
                        } else {
                            Variant read(*v);
                            expand_read_text(runner, read);
                            s = read.to_int32();
                        }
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
            case C_CALL_MOD: {
                Variant& a = stack.under_top();
                Variant& b = stack.top();
                if (a.is(VariantKind::Int32) && b.is(VariantKind::Int32) && builtin_handler(line[in.arg].i32)) {
                    runner.frame().start_builtin_call();
                    stack.from_top(2).set_int32(integer_remainder(a.int32_payload(), b.int32_payload()));
                    stack.pop();
                    stack.pop();
                    after_call(runner);
                    break;
                }
                [[fallthrough]];
            }
            case C_CALL_BUILTIN:
            case C_CALL_USER: {
                int32_t count = in.count;
                Variant& result = stack.from_top(count);
                std::span<Variant> args;
                if (count > 0) args = std::span<Variant>(&stack.from_top(count - 1), size_t(count));
                if (in.code != C_CALL_USER) invoke_builtin(runner, line[in.arg], args, result);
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


// What an uncreated element reads as.
const Variant& empty_text() {
    static const Variant empty = Variant::from_text(WString());
    return empty;
}

// The element `$v[$w][2]...` (`count` plain subscripts after the array variable at token `name`)
// where it lies; null when its read would raise an error or convert a subscript. Out of line, so
// that its callers stay small.
[[gnu::noinline]] const Variant* element_in_place(Variables& variables, const Token* tokens, int32_t name,
                                                 int32_t count) {
    const Variant* array = variables.find(LOOKUP_AUTO, tokens[name]);
    if (!array || !array->is_array()) return nullptr;
    const ArrayBlock& block = *array->array();
    if (count != block.dimension_count()) return nullptr;
    const int32_t* sizes = block.sizes_span().data();
    const Token* subscript = tokens + name + 2;  // "[" $w "]" or "[" 2 "]" each
    int32_t flat = 0;
    for (int32_t k = 0;;) {
        int32_t at = subscript->i32;
        if (subscript->kind != TK_INT32) {
            const Variant* s = variables.find(LOOKUP_AUTO, *subscript);
            if (!s || !s->is(VariantKind::Int32)) return nullptr;
            at = s->int32_payload();
        }
        if (uint32_t(at) >= uint32_t(sizes[k])) return nullptr;
        flat += at;
        if (++k == count) break;
        flat *= sizes[k];
        subscript += 3;
    }
    return block.is_created(flat) ? &block.created_element(flat) : &empty_text();
}

// The value an operand holds, where it lies, before a read expands it; null when the read would
// raise an error.
[[gnu::always_inline]] inline const Variant* operand_value(ScriptRunner& runner, const Token* tokens,
                                                          const ExpressionProgram& program, const Operand& operand) {
    if (operand.code == C_CONST) return &program.constants[size_t(operand.arg)];
    if (operand.code == C_VARIABLE) return runner.variables->find(LOOKUP_AUTO, tokens[operand.arg]);
    return element_in_place(*runner.variables, tokens, operand.arg, operand.count);
}

// The value an operand reads, where it lies; null when the read would raise an error or expand
// a text (the instructions then do it).
[[gnu::always_inline]] inline const Variant* operand_in_place(ScriptRunner& runner, const Token* tokens,
                                                             const ExpressionProgram& program,
                                                             const Operand& operand) {
    const Variant* v = operand.code == C_PLAIN_ELEMENT && operand.count == 1
                           ? element1_in_place(*runner.variables, tokens, operand.arg)
                           : nullptr;
    if (!v) v = operand_value(runner, tokens, program, operand);
    return v && !(v->is_string() && expansion_on(runner)) ? v : nullptr;
}

// A value of run_numbers: an Int32, a Double or a Bool.
struct Number {
    VariantKind kind;
    union {
        int32_t i;
        double d;
        bool b;
    };
    double as_double() const { return kind == VariantKind::Int32 ? double(i) : d; }
};

[[gnu::always_inline]] inline bool number_of(const Variant& v, Number& n) {
    if (v.is(VariantKind::Int32)) {
        n.kind = VariantKind::Int32;
        n.i = v.int32_payload();
    } else if (v.is(VariantKind::Double)) {
        n.kind = VariantKind::Double;
        n.d = v.double_payload();
    } else {
        return false;
    }
    return true;
}

// A comparison of two numbers (Int32 or Double, not Bool); false for other operators.
[[gnu::always_inline]] inline bool compare_numbers(OperatorId op, const Number& a, const Number& b, bool& holds) {
    if (a.kind == VariantKind::Int32 && b.kind == VariantKind::Int32) return compare_as(op, a.i, b.i, holds);
    return compare_as(op, a.as_double(), b.as_double(), holds);
}

// The truth of a term's value, or -1 when an operand cannot be read in place.
[[gnu::always_inline]] inline int32_t term_holds(ScriptRunner& runner, const Token* tokens, const ExpressionProgram& program, const Term& term) {
    const Variant* left = operand_in_place(runner, tokens, program, term.left);
    const Variant* right = left ? operand_in_place(runner, tokens, program, term.right) : nullptr;
    if (!right) return -1;
    Number a, b;
    bool holds;
    if (number_of(*left, a) && number_of(*right, b) && compare_numbers(term.op, a, b, holds)) return holds;
    Variant value(*left);
    apply_operator_fast(term.op, value, *right);
    return value.to_bool();
}

// The truth of comparisons joined by AND and OR, or -1 when an operand cannot be read in place.
int32_t chain_holds(ScriptRunner& runner, const Token* tokens, const ExpressionProgram& program) {
    const Term* term = program.terms.data();
    const Term* end = term + program.terms.size();
    int32_t holds = term_holds(runner, tokens, program, *term);
    while (++term < end && holds >= 0) {
        // AND goes on while the value is true, OR while it is false.
        if ((term->join == OP_AND) == (holds == 1)) holds = term_holds(runner, tokens, program, *term);
    }
    return holds;
}

// The truth of a program without its instructions, or -1 when they must run.
[[gnu::always_inline]] inline int32_t holds_in_place(ScriptRunner& runner, const Token* tokens,
                                                    const ExpressionProgram& program) {
    if (program.form == FORM_OPERAND) {
        const Variant* v = operand_in_place(runner, tokens, program, program.first.left);
        return v ? int32_t(v->to_bool()) : -1;
    }
    if (program.form == FORM_BINARY) return term_holds(runner, tokens, program, program.first);
    return chain_holds(runner, tokens, program);
}

// For `$x op y` (see program_updates): y where it lies, when applying op to the variable in
// place gives what the run gives.
[[gnu::always_inline]] inline const Variant* update_operand(ScriptRunner& runner, const TokenLine& line,
                                                           const ExpressionProgram& program, const Variant& target) {
    const Variant* right = operand_in_place(runner, line.tokens.data(), program, program.first.right);
    return right != &target ? right : nullptr;
}

}  // namespace

namespace {

constexpr uint8_t kNumberMissLimit = 16;

// `left op right` as apply_operator gives it for Int32 and Double operands; false for an Int32
// result that overflows, other operands and other operators.
[[gnu::always_inline]] inline bool apply_numbers(OperatorId op, Number& left, const Number& right) {
    if (left.kind == VariantKind::Bool || right.kind == VariantKind::Bool) return false;
    if (left.kind == VariantKind::Int32 && right.kind == VariantKind::Int32) {
        switch (op) {
            case OP_ADD: return !__builtin_add_overflow(left.i, right.i, &left.i);
            case OP_SUBTRACT: return !__builtin_sub_overflow(left.i, right.i, &left.i);
            case OP_MULTIPLY: return !__builtin_mul_overflow(left.i, right.i, &left.i);
            default: break;
        }
    }
    double a = left.as_double(), b = right.as_double();
    switch (op) {  // a Double operand, or a division: a Double
        case OP_ADD: left.d = a + b; break;
        case OP_SUBTRACT: left.d = a - b; break;
        case OP_MULTIPLY: left.d = a * b; break;
        case OP_DIVIDE: left.d = a / b; break;
        default: {
            bool holds;
            if (!compare_numbers(op, left, right, holds)) return false;
            left.kind = VariantKind::Bool;
            left.b = holds;
            return true;
        }
    }
    left.kind = VariantKind::Double;
    return true;
}

// Runs a numeric program (see numeric_instruction) over Int32, Double and Bool values without
// Variants; false when a value or a result has no case here (nothing is left changed: the
// reads had no effect and an inline remainder only resets what its run resets again).
[[gnu::always_inline]] inline bool number_run(ScriptRunner& runner, const Token* tokens,
                                             const ExpressionProgram& program, Number& result) {
    // A text never reads as a number here, so no read needs the expansion check.
    Variables& variables = *runner.variables;
    const Variant* constants = program.constants.data();
    Number stack[kMaxDepth];
    Number* end = stack;  // past the top value
    for (const Instruction& in : program.code) {
        const Variant* v;
        switch (in.code) {
            case C_CONST: number_of(constants[in.arg], *end++); continue;
            case C_VARIABLE: v = variables.find(LOOKUP_AUTO, tokens[in.arg]); break;
            case C_PLAIN_ELEMENT:
                v = in.count == 1 ? element1_in_place(variables, tokens, in.arg) : nullptr;
                if (!v) v = element_in_place(variables, tokens, in.arg, in.count);
                break;
            case C_PLACE: ++end; continue;
            case C_CALL_MOD: {
                const Number& a = end[-2];
                const Number& b = end[-1];
                if (a.kind != VariantKind::Int32 || b.kind != VariantKind::Int32 || !builtin_handler(tokens[in.arg].i32))
                    return false;
                runner.frame().start_builtin_call();
                Number& place = end[-3];
                place.kind = VariantKind::Int32;
                place.i = integer_remainder(a.i, b.i);
                end -= 2;
                after_call(runner);
                continue;
            }
            case C_UNARY: {
                Number& top = end[-1];
                if (in.op == uint8_t(OP_NEGATE)) {
                    if (top.kind == VariantKind::Double) top.d = top.d * -1.0;
                    else if (top.kind != VariantKind::Int32 || __builtin_mul_overflow(top.i, -1, &top.i)) return false;
                }
                continue;
            }
            case C_BINARY:
                if (!apply_numbers(OperatorId(in.op), end[-2], end[-1])) return false;
                --end;
                continue;
            default: {  // C_BINARY_CONST, C_BINARY_VAR
                Number right;
                v = in.code == C_BINARY_CONST ? &constants[in.arg] : variables.find(LOOKUP_AUTO, tokens[in.arg]);
                if (!v || !number_of(*v, right) || !apply_numbers(OperatorId(in.op), end[-1], right)) return false;
                continue;
            }
        }
        if (!v || !number_of(*v, *end++)) return false;  // the reads of C_VARIABLE and C_PLAIN_ELEMENT
    }
    result = stack[0];
    return true;
}

void set_number(Variant& target, const Number& n) {
    switch (n.kind) {
        case VariantKind::Int32: target.set_int32(n.i); break;
        case VariantKind::Double: target.set_double(n.d); break;
        default: target.set_bool(n.b); break;
    }
}

// number_run into a Variant; a run given back counts as a miss.
bool run_numbers(ScriptRunner& runner, const Token* tokens, const ExpressionProgram& program, Variant& result) {
    Number n;
    if (!number_run(runner, tokens, program, n)) {
        ++program.numberMisses;
        return false;
    }
    set_number(result, n);
    return true;
}

}  // namespace

bool run_in_place(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram& program, Variant& result) {
    if (program.form == FORM_OPERAND) {
        const Variant* v = operand_in_place(runner, line.tokens.data(), program, program.first.left);
        if (!v || v == &result) return false;
        result.assign(*v);
        return true;
    }
    if (program.form != FORM_BINARY || result.is_array()) return false;  // an array result may own an operand
    const Term& term = program.first;
    const Variant* left = operand_in_place(runner, line.tokens.data(), program, term.left);
    const Variant* right = left ? operand_in_place(runner, line.tokens.data(), program, term.right) : nullptr;
    if (!right || left == &result || right == &result) return false;
    result.assign(*left);
    apply_operator_fast(term.op, result, *right);
    return true;
}

void run_program(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram& program, int32_t& index,
                 Variant& result) {
    bool done = false;
    if (program.form != FORM_CODE) {
        done = run_in_place(runner, line, program, result);
    } else if (program.numeric && program.numberMisses < kNumberMissLimit) {
        done = run_numbers(runner, line.tokens.data(), program, result);
    }
    if (!done) {
        Stack stack(result);
        run_code(runner, line, program, 0, stack);
    }
    index = program.endIndex;
}

bool run_condition(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram& program, int32_t& index) {
    if (program.form != FORM_CODE) {
        int32_t holds = holds_in_place(runner, line.tokens.data(), program);
        if (holds >= 0) {
            index = program.endIndex;
            return holds == 1;
        }
    }
    Variant value;
    run_program(runner, line, program, index, value);
    return value.to_bool();
}

namespace {

[[gnu::always_inline]] inline bool int32_of(ScriptRunner& runner, const Token* tokens, const ExpressionProgram& program,
                                           int32_t& value) {
    if (program.form != FORM_OPERAND && program.form != FORM_BINARY) return false;
    const Term& term = program.first;
    const Variant* left = operand_value(runner, tokens, program, term.left);  // an Int32 needs no expansion
    if (!left || !left->is(VariantKind::Int32)) return false;
    int32_t a = left->int32_payload();
    if (program.form == FORM_BINARY) {
        const Variant* right = operand_value(runner, tokens, program, term.right);
        if (!right || !right->is(VariantKind::Int32)) return false;
        int32_t b = right->int32_payload();
        bool overflow;
        switch (term.op) {
            case OP_ADD: overflow = __builtin_add_overflow(a, b, &a); break;
            case OP_SUBTRACT: overflow = __builtin_sub_overflow(a, b, &a); break;
            case OP_MULTIPLY: overflow = __builtin_mul_overflow(a, b, &a); break;
            default: return false;
        }
        if (overflow) return false;
    }
    value = a;
    return true;
}

}  // namespace

bool int32_in_place(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram& program, int32_t& value) {
    return int32_of(runner, line.tokens.data(), program, value);
}

namespace {

[[gnu::always_inline]] inline bool flat_index_of(ScriptRunner& runner, const Token* tokens,
                                                const ExpressionProgram* const* programs, int32_t count,
                                                const ArrayBlock& block, int32_t& flat) {
    if (count != block.dimension_count()) return false;
    const int32_t* sizes = block.sizes_span().data();
    int32_t at = 0;
    for (int32_t k = 0;;) {
        int32_t s;
        if (!int32_of(runner, tokens, *programs[k], s) || uint32_t(s) >= uint32_t(sizes[k])) return false;
        at += s;
        if (++k == count) break;
        at *= sizes[k];
    }
    flat = at;
    return true;
}

}  // namespace

bool element_index_in_place(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram* const* programs,
                            int32_t count, const ArrayBlock& block, int32_t& flat) {
    return flat_index_of(runner, line.tokens.data(), programs, count, block, flat);
}

bool store_in_place(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram* const* subscripts,
                    int32_t count, const ExpressionProgram& value, Variant& target) {
    const Token* tokens = line.tokens.data();
    int32_t flat;
    if (value.form != FORM_OPERAND || tokens[subscripts[count - 1]->endIndex + 1].kind != TK_EQUAL ||
        !flat_index_of(runner, tokens, subscripts, count, *target.array(), flat))
        return false;
    const Variant* v = operand_in_place(runner, tokens, value, value.first.left);
    if (!v || !(v->is_number() || v->is_string())) return false;  // copies that cannot fail
    Variant& element = element_for_store(target, flat);
    if (&element != v) element.assign(*v);
    return true;
}

bool store_number_in_place(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram* const* subscripts,
                           int32_t count, const ExpressionProgram& value, Variant& target) {
    const Token* tokens = line.tokens.data();
    int32_t flat;
    Number n;
    if (!value.numeric || value.numberMisses >= kNumberMissLimit ||
        tokens[subscripts[count - 1]->endIndex + 1].kind != TK_EQUAL ||
        !flat_index_of(runner, tokens, subscripts, count, *target.array(), flat))
        return false;
    // A numeric program runs no call (an inline remainder at most): the array stays as it is.
    if (!number_run(runner, tokens, value, n)) {
        ++value.numberMisses;
        return false;
    }
    set_number(element_for_store(target, flat), n);
    return true;
}

const Variant* value_in_place(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram& program) {
    return program.form == FORM_OPERAND
               ? operand_in_place(runner, line.tokens.data(), program, program.first.left)
               : nullptr;
}

bool program_updates(const ExpressionProgram& program, const TokenLine& line, int32_t variable) {
    return program.form == FORM_BINARY && program.first.left.code == C_VARIABLE &&
           line[program.first.left.arg].text == line[variable].text;
}

bool update_known_in_place(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram& program,
                           Variant& target) {
    if (!target.is_number()) return false;
    const Variant* right = update_operand(runner, line, program, target);
    if (!right) return false;
    apply_operator_fast(program.first.op, target, *right);
    return true;
}

namespace {

// update_in_place past its first checks (kept apart: most programs fail those at once).
[[gnu::noinline]] bool update_variable(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram& program,
                                       int32_t& index, Variant& target) {
    const Variant* right = update_operand(runner, line, program, target);
    if (!right || runner.variables->find(LOOKUP_AUTO, line[program.first.left.arg]) != &target) return false;
    apply_operator_fast(program.first.op, target, *right);
    index = program.endIndex;
    return true;
}

}  // namespace

bool update_in_place(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram& program, int32_t& index,
                     Variant& target) {
    return program.form == FORM_BINARY && program.first.left.code == C_VARIABLE && target.is_number() &&
           update_variable(runner, line, program, index, target);
}

bool program_is_operand(const ExpressionProgram& program) { return program.form == FORM_OPERAND; }

int32_t program_variable(const ExpressionProgram& program) {
    return program.form == FORM_OPERAND && program.first.left.code == C_VARIABLE ? program.first.left.arg : -1;
}

bool int32_comparison(const ExpressionProgram& program, Int32Comparison& out) {
    const Term& term = program.first;
    bool holds;
    if (program.form != FORM_BINARY || term.left.code != C_VARIABLE || !compare_as(term.op, 0, 0, holds))
        return false;
    if (term.right.code == C_VARIABLE) {
        out.other = term.right.arg;
    } else if (term.right.code == C_CONST && program.constants[size_t(term.right.arg)].is(VariantKind::Int32)) {
        out.constant = program.constants[size_t(term.right.arg)].int32_payload();
    } else {
        return false;
    }
    out.variable = term.left.arg;
    out.op = term.op;
    return true;
}

bool program_calls(const ExpressionProgram& program) { return program.calls; }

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
        case C_CALL_USER:
        case C_CALL_MOD: return {depth - 1 - in.count, depth - in.count};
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

// ---- the forms ----

bool operand_of(const Instruction& in, Operand& out) {
    if (in.code != C_CONST && in.code != C_VARIABLE && in.code != C_PLAIN_ELEMENT) return false;
    out = {in.code, in.count, in.arg};
    return true;
}

bool is_logic(uint8_t op) { return op == uint8_t(OP_AND) || op == uint8_t(OP_OR); }
bool is_comparison(OperatorId op) { return op <= OP_EQUAL_EXACT; }

// The term whose code starts at `pc`: an operand, then C_BINARY_CONST or C_BINARY_VAR, or an
// element and C_BINARY. `pc` moves past it.
bool term_at(const std::vector<Instruction>& code, size_t& pc, Term& term) {
    if (pc + 1 >= code.size() || !operand_of(code[pc], term.left)) return false;
    const Instruction& next = code[pc + 1];
    if (next.code == C_BINARY_CONST || next.code == C_BINARY_VAR) {
        term.right = {next.code == C_BINARY_CONST ? C_CONST : C_VARIABLE, 0, next.arg};
        term.op = OperatorId(next.op);
        pc += 2;
    } else if (pc + 2 < code.size() && operand_of(next, term.right) && code[pc + 2].code == C_BINARY) {
        term.op = OperatorId(code[pc + 2].op);
        pc += 3;
    } else {
        return false;
    }
    return !is_logic(uint8_t(term.op));
}

// Whether run_numbers has a case for the instruction.
bool numeric_instruction(const Instruction& in, const std::vector<Variant>& constants) {
    OperatorId op = OperatorId(in.op);
    switch (in.code) {
        case C_CONST:
            return constants[size_t(in.arg)].is(VariantKind::Int32) || constants[size_t(in.arg)].is(VariantKind::Double);
        case C_VARIABLE:
        case C_PLAIN_ELEMENT:
        case C_PLACE:
        case C_CALL_MOD: return true;
        case C_UNARY: return op == OP_NEGATE || op == OP_PLUS;
        case C_BINARY:
        case C_BINARY_CONST:
        case C_BINARY_VAR: return op <= OP_EQUAL || (op >= OP_ADD && op <= OP_DIVIDE);
        default: return false;
    }
}

// One operand, one term, or comparisons each joined by a short circuit and its operator
// (`c1 AND c2 OR c3`: c1, jump, c2, AND, jump, c3, OR).
void find_form(ExpressionProgram& program) {
    const std::vector<Instruction>& code = program.code;
    program.numeric = true;
    for (const Instruction& in : code) {
        if (in.code == C_BUILTIN || in.code == C_USER || in.code == C_CALL_BUILTIN || in.code == C_CALL_USER ||
            in.code == C_MACRO)
            program.calls = true;
        program.numeric = program.numeric && numeric_instruction(in, program.constants);
    }
    Term first;
    if (code.size() == 1 && operand_of(code[0], first.left)) {
        program.form = FORM_OPERAND;
        program.first = first;
        return;
    }
    size_t pc = 0;
    if (!term_at(code, pc, first)) return;
    std::vector<Term> terms{first};
    while (pc < code.size()) {
        const Instruction& jump = code[pc];
        Term term;
        size_t at = pc + 1;
        if (jump.code != C_SHORT_CIRCUIT || !is_comparison(terms.back().op) || !term_at(code, at, term) ||
            !is_comparison(term.op) || at >= code.size() || code[at].code != C_BINARY || code[at].op != jump.op ||
            size_t(jump.arg) != at + 1)
            return;
        term.join = OperatorId(jump.op);
        terms.push_back(term);
        pc = at + 1;
    }
    program.form = terms.size() == 1 ? FORM_BINARY : FORM_CHAIN;
    program.first = first;
    if (terms.size() > 1) program.terms = std::move(terms);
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
    find_form(program);
    programs_.push_back(std::move(program));
    return &programs_.back();
}

}  // namespace wisp
