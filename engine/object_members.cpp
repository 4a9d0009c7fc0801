// Members of automation objects: member chains, member statements and collection steps.
#include "engine/object_members.h"

#include "engine/call_arguments.h"
#include "engine/expression.h"
#include "errors/error_codes.h"

namespace wisp {

namespace {

// Carries out member access on automation objects through a table of operations installed at run
// time. The table starts with null pointers, and install_object_ops must fill it before a member
// or a collection step can work. read_members serves expressions and member_statement serves whole
// statements; both collect the arguments, then go through invoke_or_fail, and the result of one
// member becomes the object of the next.
ObjectOps g_ops{};

void expect_statement_end(ScriptRunner& runner, const TokenLine& line, int32_t index) {
    if (line[index].kind != TK_END) runner.fail(ERR_UNEXPECTED_TEXT, line[index].column);
}

// The kind is tested first, so a value that is no object gets its own error even with no
// operations installed. The checks count on runner.fail not returning; otherwise a null `invoke`
// would be called.
void invoke_or_fail(ScriptRunner& runner, MemberAction action, const Variant& object, const Token& member,
                    std::span<Variant> args, std::span<Variant* const> variables, Variant& result) {
    if (!object.is(VariantKind::ComVariant)) runner.fail(ERR_NOT_AN_OBJECT, member.column);
    if (!g_ops.invoke) runner.fail(ERR_NOT_IN_THIS_BUILD, member.column);
    if (!g_ops.invoke(runner, action, object, member, args, variables, result))
        runner.fail(ERR_MEMBER_FAILED, member.column);
}

// The member at `index` with its arguments applied as a read or call; `index` moves past it.
void apply_member(ScriptRunner& runner, const TokenLine& line, int32_t& index, Variant& value) {
    const Token& member = line[index];
    ArgumentList args(runner);
    std::vector<Variant*> variables;
    if (line[index + 1].kind == TK_OPEN_PAREN) {
        int32_t close = 0;
        evaluate_arguments(runner, line, index, args, close, &variables);
        index = close + 1;
    } else {
        ++index;
    }
    // The object moves out of `value` first, because `value` also receives the result and must not
    // be both input and output of the call.
    Variant object(std::move(value));
    invoke_or_fail(runner, MemberAction::Get, object, member, args.span(), variables, value);
}

}  // namespace

void install_object_ops(const ObjectOps& ops) { g_ops = ops; }

// With no handler operation installed, the error counts as not accepted.
bool object_error_accepted(ScriptRunner& runner, int32_t code) {
    return g_ops.error_accepted && g_ops.error_accepted(runner, code);
}

void read_members(ScriptRunner& runner, const TokenLine& line, int32_t& index, Variant& value) {
    while (line[index].kind == TK_MEMBER) apply_member(runner, line, index, value);
}

// Members before the last are read in turn, each result replacing `object`. For .A.B(1) = 5, A is
// read first, then B is written on what A gave.
void member_statement(ScriptRunner& runner, const TokenLine& line, int32_t index, Variant object) {
    while (line[index].kind == TK_MEMBER) {
        const Token& member = line[index];
        int32_t after = index + 1;
        ArgumentList args(runner);
        std::vector<Variant*> variables;
        if (line[after].kind == TK_OPEN_PAREN) {
            int32_t close = 0;
            evaluate_arguments(runner, line, index, args, close, &variables);
            after = close + 1;
        }
        if (line[after].kind == TK_EQUAL) {  // a property write, its value the last argument
            int32_t at = after + 1;
            // The assigned value joins the arguments last: .B(1) = 5 passes 1 and 5. `variables`
            // gets no entry for it, so nothing is written back to its source.
            Variant& value = args.add();
            evaluate(runner, line, at, value);
            // Checked before the write, so a statement with text left over fails without changing
            // the property.
            expect_statement_end(runner, line, at);
            Variant ignored;
            // Assigning an object is a put by reference; other values use a plain put.
            const MemberAction action = value.is(VariantKind::ComVariant) ? MemberAction::PutReference : MemberAction::Put;
            invoke_or_fail(runner, action, object, member, args.span(), variables, ignored);
            return;
        }
        Variant target(std::move(object));
        invoke_or_fail(runner, MemberAction::Get, target, member, args.span(), variables, object);
        index = after;
    }
    // Reached after the last call, or at once when no member stands at `index`; the final result
    // is dropped.
    expect_statement_end(runner, line, index);
}

bool next_collection_element(ScriptRunner& runner, const Variant& collection, Variant& iterator, Variant& element,
                             int32_t column) {
    if (!g_ops.enumerate) runner.fail(ERR_NOT_IN_THIS_BUILD, column);
    // Only 1 means that `element` was set; 0 ends the loop and a negative step is fatal.
    const int32_t step = g_ops.enumerate(runner, collection, iterator, element);
    if (step < 0) runner.fail(ERR_MEMBER_FAILED, column);
    return step == 1;
}

}  // namespace wisp
