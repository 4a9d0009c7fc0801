// The expression evaluator: an operator-precedence parser that evaluates while it parses.
//
// Operands are evaluated as soon as they are read and pushed on a value stack whose first
// entry is the caller's result; operators wait on an operator stack. For each incoming
// operator the action table, indexed by (operator on top, incoming operator), says whether
// to push it, apply the top one first, close a parenthesis, finish or fail. The table is
// derived at compile time from one rule row per operator (precedence, shape, grouping).
#include "engine/expression.h"
#include "engine/object_members.h"

#include <cstdlib>
#include <new>

#include "engine/calls.h"
#include "engine/macros.h"
#include "engine/expression_program.h"
#include "engine/expression_rules.h"
#include "engine/operators.h"
#include "engine/variable_access.h"
#include "errors/error_codes.h"

namespace wisp {

namespace {

using namespace expr;

// Operator stack: small inline storage, growing on the heap for long lines.
class OperatorStack {
public:
    OperatorStack() { data_[0] = OP_END; }
    ~OperatorStack() { if (data_ != inline_) std::free(data_); }
    OperatorStack(const OperatorStack&) = delete;
    OperatorStack& operator=(const OperatorStack&) = delete;

    OperatorId top() const { return OperatorId(data_[size_ - 1]); }
    void push(OperatorId op) {
        if (size_ == capacity_) grow();
        data_[size_++] = uint8_t(op);
    }
    OperatorId pop() { return OperatorId(data_[--size_]); }

private:
    static constexpr int32_t kInline = 24;
    uint8_t inline_[kInline];
    uint8_t* data_ = inline_;
    int32_t size_ = 1;
    int32_t capacity_ = kInline;

    void grow() {
        int32_t cap = capacity_ * 2;
        auto* p = static_cast<uint8_t*>(std::malloc(size_t(cap)));
        if (!p) throw std::bad_alloc();
        for (int32_t i = 0; i < size_; ++i) p[i] = data_[i];
        if (data_ != inline_) std::free(data_);
        data_ = p;
        capacity_ = cap;
    }
};

// Value stack: entry 0 is the caller's result; the others are constructed as they are pushed.
class ValueStack {
public:
    explicit ValueStack(Variant& result) : result_(result) {}
    ~ValueStack() {
        while (size_ > 1) pop();
        if (extra_ != inline_slots()) std::free(extra_);
    }
    ValueStack(const ValueStack&) = delete;
    ValueStack& operator=(const ValueStack&) = delete;

    int32_t size() const { return size_; }
    Variant& at(int32_t i) { return i == 0 ? result_ : extra_[i - 1]; }
    Variant& top() { return at(size_ - 1); }
    // A fresh entry (Int32 0) on top.
    Variant& push() {
        if (size_ == 0) {
            size_ = 1;
            result_.reset();
            return result_;
        }
        if (size_ - 1 == capacity_) grow();
        Variant* v = new (&extra_[size_ - 1]) Variant();
        ++size_;
        return *v;
    }
    void pop() { extra_[--size_ - 1].~Variant(); }  // never entry 0

private:
    static constexpr int32_t kInline = 6;
    Variant& result_;
    alignas(Variant) unsigned char inline_[kInline * sizeof(Variant)];
    Variant* extra_ = inline_slots();
    int32_t size_ = 0;
    int32_t capacity_ = kInline;

    Variant* inline_slots() { return reinterpret_cast<Variant*>(inline_); }
    void grow() {
        int32_t cap = capacity_ * 2;
        auto* p = static_cast<Variant*>(std::malloc(size_t(cap) * sizeof(Variant)));
        if (!p) throw std::bad_alloc();
        for (int32_t i = 0; i < size_ - 1; ++i) {
            new (&p[i]) Variant(std::move(extra_[i]));
            extra_[i].~Variant();
        }
        if (extra_ != inline_slots()) std::free(extra_);
        extra_ = p;
        capacity_ = cap;
    }
};

class Evaluator {
public:
    Evaluator(ScriptRunner& runner, const TokenLine& line, int32_t& index, Variant& result, int32_t stopIndex)
        : runner_(runner), line_(line), index_(index), stop_(stopIndex), values_(result),
          firstColumn_(line[index].column) {}

    void run();

private:
    ScriptRunner& runner_;
    const TokenLine& line_;
    int32_t& index_;
    int32_t stop_;
    ValueStack values_;
    OperatorStack ops_;
    int32_t firstColumn_;
    bool lastWasOperand_ = false;  // decides between binary and unary + and -
    bool lastWasVariable_ = false;  // a member then belongs to a variable's value

    [[noreturn]] void fail_expression(int32_t code) { runner_.fail(code, firstColumn_); }
    void operand(const Token& t);
    void apply_top();
    // Handles one incoming operator; false when the expression is complete.
    bool incoming(OperatorId op);
    void skip_right_operand(OperatorId op);
    void after_call() {
        if (runner_.state == RS_TERMINATING) throw ScriptAbort{};
    }
};

void Evaluator::operand(const Token& t) {
    bool variable = false;
    switch (t.kind) {
        case TK_INT32: values_.push().set_int32(t.i32); ++index_; break;
        case TK_INT64: values_.push().set_int64(t.i64); ++index_; break;
        case TK_DOUBLE: values_.push().set_double(t.dbl); ++index_; break;
        case TK_STRING: {
            Variant& v = values_.push();
            if (runner_.options.expandEnvInStrings || runner_.options.expandVarsInStrings)
                v.set_text(expand_text(runner_, t.text));
            else
                v.set_text(t.text);
            ++index_;
            break;
        }
        case TK_KEYWORD: {
            Variant& v = values_.push();
            if (t.i32 == KW_DEFAULT) v.set_default_keyword();
            else v.set_bool(t.i32 == KW_TRUE);
            ++index_;
            break;
        }
        case TK_VARIABLE:
            read_variable(runner_, line_, index_, values_.push());
            variable = true;
            break;
        case TK_BUILTIN:
            call_builtin(runner_, line_, index_, values_.push());
            after_call();
            break;
        case TK_USER_FUNCTION:
            call_function(runner_, line_, index_, values_.push());
            after_call();
            break;
        case TK_MACRO:
            if (!macro_evaluate(runner_, t.text, values_.push())) runner_.fail(ERR_UNKNOWN_MACRO, t.column);
            ++index_;
            break;
        default: {  // TK_MEMBER
            // Members of objects in variables are read with the variable: one left after a
            // variable belongs to a value that is no object (skipped when the automation error
            // handler takes the error). Others use the with-object.
            if (lastWasVariable_) {
                if (!object_error_accepted(runner_, ERR_NOT_AN_OBJECT)) runner_.fail(ERR_NOT_AN_OBJECT, t.column);
                ++index_;
                return;
            }
            if (!runner_.withObject.is(VariantKind::ComVariant)) runner_.fail(ERR_MEMBER_OUTSIDE_WITH, t.column);
            Variant& v = values_.push();
            v = runner_.withObject;
            read_members(runner_, line_, index_, v);
            break;
        }
    }
    lastWasOperand_ = true;
    lastWasVariable_ = variable;
}

void Evaluator::apply_top() {
    OperatorId op = ops_.pop();
    if (is_unary(op)) {
        if (values_.size() < 1) fail_expression(ERR_INVALID_EXPRESSION);
        Variant& v = values_.top();
        apply_operator(op, v, v);
        return;
    }
    if (values_.size() < 2) fail_expression(ERR_INVALID_EXPRESSION);
    int32_t n = values_.size();
    apply_operator(op, values_.at(n - 2), values_.at(n - 1));
    values_.pop();
}

bool Evaluator::incoming(OperatorId op) {
    for (;;) {
        switch (kActions[ops_.top()][op]) {
            case A_PUSH:
                ops_.push(op);
                ++index_;
                lastWasOperand_ = false;
                lastWasVariable_ = false;
                if ((op == OP_AND || op == OP_OR) && values_.size() > 0) skip_right_operand(op);
                return true;
            case A_APPLY: apply_top(); continue;
            case A_CLOSE:
                while (ops_.top() != OP_OPEN) {
                    if (ops_.top() == OP_END) fail_expression(ERR_UNMATCHED_CLOSE_PAREN);
                    apply_top();
                }
                ops_.pop();
                ++index_;
                lastWasOperand_ = true;
                lastWasVariable_ = false;
                return true;
            case A_FINISH:
                if (values_.size() != 1) fail_expression(ERR_INVALID_EXPRESSION);
                return false;
            case A_ERROR_107: fail_expression(ERR_EXPRESSION_SYNTAX);
            case A_ERROR_108: fail_expression(ERR_EXPRESSION_SYNTAX_2);
            case A_ERROR_109: fail_expression(ERR_UNMATCHED_CLOSE_PAREN);
            default: ++index_; return true;  // ignored
        }
    }
}

// The left operand of AND (false) or OR (true) decides: pass over the right operand without
// evaluating it.
void Evaluator::skip_right_operand(OperatorId op) {
    Variant& left = values_.top();
    bool decided = op == OP_AND ? !left.to_bool() : left.to_bool();
    if (!decided) return;
    bool unclosed = false;
    index_ = skipped_operand_end(line_, index_, stop_, unclosed);
    if (unclosed) runner_.fail(ERR_INVALID_EXPRESSION, line_[index_].column);
    left.set_bool(op == OP_OR);
    ops_.pop();
    lastWasOperand_ = true;
}

void Evaluator::run() {
    for (;;) {
        const Token& t = line_[index_];
        if (index_ != stop_ && is_operand_token(t)) {
            operand(t);
            continue;
        }
        OperatorId op = index_ == stop_ ? OP_END : operator_of(t, lastWasOperand_);
        if (!incoming(op)) return;
    }
}

}  // namespace

void evaluate_uncompiled(ScriptRunner& runner, const TokenLine& line, int32_t& index, Variant& result,
                         int32_t stopIndex) {
    if (runner.stack_exhausted()) runner.fail(ERR_NESTING_TOO_DEEP, line[index].column);
    Evaluator(runner, line, index, result, stopIndex).run();
}

}  // namespace wisp
