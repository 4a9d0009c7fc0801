// The built-in call path: argument list, count check, the per-call reset and the handler.
#include "errors/error_codes.h"

#include "builtins/table/handler_registry.h"
#include "engine/call_arguments.h"
#include "engine/calls.h"
#include "engine/expression.h"
#include "engine/script_runner.h"
#include "engine/variables.h"

namespace wisp {

// Lists nest as their calls do: argumentDepth counts the live ones and is also the index of the
// next free buffer, so a call inside an argument fills a buffer of its own.
ArgumentList::ArgumentList(ScriptRunner& runner) : runner_(runner) {
    if (runner.argumentPool.size() <= runner.argumentDepth) runner.argumentPool.emplace_back();
    values_ = &runner.argumentPool[runner.argumentDepth++];
}

ArgumentList::~ArgumentList() {
    // clear() keeps the vector's capacity for the next call at this level. Lists must end in
    // reverse order of creation, which local objects do even when an exception unwinds.
    values_->clear();
    --runner_.argumentDepth;
}

int32_t matching_close(const TokenLine& line, int32_t open) {
    // A non-zero i32 on "(" is the distance to its partner: a link of 4 at index 2 means index 6.
    // A link that is negative, leaves the line or meets another kind of token gives -1 without a
    // scan.
    if (int32_t link = line[open].i32; line[open].kind == TK_OPEN_PAREN && link != 0)
        return link > 0 && open + link < line.size() && line[open + link].kind == TK_CLOSE_PAREN ? open + link : -1;
    int32_t depth = 0;  // not linked: scan
    for (int32_t i = open; i < line.size(); ++i) {
        TokenKind kind = line[i].kind;
        if (kind == TK_OPEN_PAREN) ++depth;
        else if (kind == TK_CLOSE_PAREN && --depth == 0) return i;
        else if (kind == TK_END) break;
    }
    return -1;
}

namespace {

// The variable of a plain variable argument at `index` (the argument `count`), when it is one.
void record_variable(ScriptRunner& runner, const TokenLine& line, int32_t index, int32_t close, int32_t count,
                     std::vector<Variant*>& variables) {
    if (line[index].kind != TK_VARIABLE || (index + 1 != close && line[index + 1].kind != TK_COMMA)) return;
    uint32_t flags = 0;
    Variant* value = runner.variables->find(LOOKUP_AUTO, line[index], &flags);
    if (!value || (flags & VAR_CONST)) return;
    // `count` already includes this argument, so its slot is the last one, and the resize fills
    // skipped slots with null: `f($a, 1, $b)` gives size 1, then size 3 with null in the middle.
    variables.resize(size_t(count));
    variables.back() = value;
}

}  // namespace

void evaluate_arguments(ScriptRunner& runner, const TokenLine& line, int32_t nameIndex, ArgumentList& args,
                        int32_t& close, std::vector<Variant*>* variables) {
    const Token& name = line[nameIndex];
    int32_t index = nameIndex + 1;
    if (line[index].kind != TK_OPEN_PAREN) runner.fail(ERR_ARGUMENT_LIST, name.column);
    close = matching_close(line, index);
    if (close < 0) runner.fail(ERR_ARGUMENT_LIST, name.column);
    ++index;
    if (index == close) return;
    for (;;) {
        Variant& argument = args.add();
        if (variables) record_variable(runner, line, index, close, args.size(), *variables);
        evaluate(runner, line, index, argument, close);
        if (index == close) return;
        // An argument must end at a comma or at `close`; `f(1,)` also fails here, as nothing
        // stands between its comma and the ")".
        if (line[index].kind != TK_COMMA || index + 1 == close) runner.fail(ERR_ARGUMENT_LIST, line[index].column);
        ++index;
    }
}

void call_builtin(ScriptRunner& runner, const TokenLine& line, int32_t& index, Variant& result) {
    ArgumentList args(runner);
    int32_t close = 0;
    evaluate_arguments(runner, line, index, args, close);
    invoke_builtin(runner, line[index], args.span(), result);
    index = close + 1;
}

namespace {

[[noreturn, gnu::noinline, gnu::cold]] void fail_unavailable(ScriptRunner& runner, const Token& name) {
    runner.fail(builtin_unavailable_error(name.i32), name.column, from_ascii(builtin_row(name.i32).spelling));
}

[[noreturn, gnu::noinline, gnu::cold]] void abandon_statement() { throw ScriptAbort(); }

}  // namespace

void invoke_builtin(ScriptRunner& runner, const Token& name, std::span<Variant> args, Variant& result) {
    const BuiltinRow& row = builtin_row(name.i32);
    int32_t count = int32_t(args.size());
    if (count < row.minArgs || count > row.maxArgs) runner.fail(ERR_ARGUMENT_COUNT, name.column);
    // A handler that leaves `result` alone returns Int32 1.
    result.set_int32(1);
    // The reset waits until the arguments are evaluated, because built-ins called inside them make
    // the same reset.
    runner.frame().start_builtin_call();
    int32_t savedColumn = runner.builtinColumn;
    runner.builtinColumn = name.column;
    BuiltinHandler handler = builtin_handler(name.i32);
    if (!handler) fail_unavailable(runner, name);
    int32_t outcome = handler(runner, args, result);
    // Restored before the outcome is checked, so an enclosing built-in has its column back even
    // when the statement is abandoned here.
    runner.builtinColumn = savedColumn;
    if (outcome != kBuiltinDone || runner.state == RS_TERMINATING) abandon_statement();
}

}  // namespace wisp
