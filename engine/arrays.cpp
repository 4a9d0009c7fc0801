// Arrays in statements: subscripts, declared dimensions and nested initialiser lists.
#include "engine/arrays.h"

#include <span>

#include "engine/expression.h"
#include "engine/expression_program.h"
#include "engine/variables.h"
#include "errors/error_codes.h"
#include "values/array_block.h"

namespace wisp {

namespace {

// What an uncreated element reads as.
Variant& empty_element() {
    // One object shared by every read of an uncreated element, so callers must not write through
    // it.
    static Variant empty = Variant::from_text(WString());
    return empty;
}

// Flat index of valid subscripts; a wrong count or a value out of range is error 122.
int32_t checked_index(ScriptRunner& runner, const ArrayBlock& block, const Subscripts& subs) {
    // The loop below indexes sizes by subs.count, so it relies on fail not returning.
    if (subs.tooMany || subs.count != block.dimension_count()) runner.fail(ERR_SUBSCRIPT_RANGE, subs.firstColumn);
    std::span<const int32_t> sizes = block.sizes_span();
    int32_t flat = 0;
    for (int32_t k = 0; k < subs.count; ++k) {
        // Only the upper bound is tested, because parse_subscripts has already refused negative
        // values.
        if (subs.values[k] >= sizes[size_t(k)]) runner.fail(ERR_SUBSCRIPT_RANGE, subs.columns[k]);
        // The last subscript varies fastest: with sizes [3][4], subscripts [2][1] give 2, then 2 *
        // 4 + 1 = 9.
        flat = flat * sizes[size_t(k)] + subs.values[k];
    }
    return flat;
}

// Shared by all levels of fill_list: one token cursor, and one running subscript per nesting
// level, where depth d uses entry d - 1.
struct ListState {
    ScriptRunner& runner;
    const TokenLine& line;
    int32_t& index;
    Variant& target;
    int32_t subscripts[kMaxArrayDimensions] = {};
};

// list -> "[" item ( "," item )* "]" ; item -> list | expression
void fill_list(ListState& st, int32_t depth) {
    if (depth > array_dimension(st.target, 0)) st.runner.fail(ERR_TOO_MANY_DIMENSIONS, st.line[st.index].column);
    int32_t level = depth - 1;
    // Restarts this dimension for each sibling list: in [[1,2],[3,4]] the 3 goes to [1][0].
    st.subscripts[level] = 0;
    ++st.index;  // the "["
    for (;;) {
        const Token& item = st.line[st.index];
        if (item.kind == TK_OPEN_BRACKET) {
            fill_list(st, depth + 1);
        } else {
            // Looked at afresh for each item: a call in an earlier item may have changed it.
            ArrayBlock* block = st.target.array();
            if (!block) st.runner.fail(ERR_NOT_AN_ARRAY, item.column);
            int32_t dims = block->dimension_count();
            // Values may stand only at the deepest level: for a two-dimensional target, the 3 in
            // [[1,2],3] is at depth 1 and fails.
            if (depth != dims) st.runner.fail(ERR_INITIALISER_SHAPE, item.column);
            // Tested before the item is evaluated, so a surplus item fails without running its
            // expression. A list shorter than its dimension is accepted.
            for (int32_t k = 0; k < dims; ++k)
                if (st.subscripts[k] >= block->size(k)) st.runner.fail(ERR_SUBSCRIPT_RANGE, item.column);
            Variant value;
            evaluate(st.runner, st.line, st.index, value);
            // Located only after the evaluation, which may run a call that changes the target; a
            // pointer taken earlier could dangle.
            Variant* element = array_element(st.target, std::span<const int32_t>(st.subscripts, size_t(dims)), false);
            if (!element) st.runner.fail(ERR_SUBSCRIPT_RANGE, item.column);
            *element = std::move(value);
        }
        const Token& next = st.line[st.index];
        if (next.kind == TK_COMMA) {
            ++st.subscripts[level];
            ++st.index;
        } else if (next.kind == TK_CLOSE_BRACKET) {
            ++st.index;
            return;
        } else {
            st.runner.fail(ERR_EXPRESSION_SYNTAX, next.column);
        }
    }
}

}  // namespace

// Consumes consecutive bracketed subscripts and leaves index after the last "]". When programs is
// given, it points to one compiled program per subscript, in source order; otherwise the tokens
// are evaluated directly.
void parse_subscripts(ScriptRunner& runner, const TokenLine& line, int32_t& index, Subscripts& out,
                      const ExpressionProgram* const* programs) {
    out.firstColumn = line[index].column;
    while (line[index].kind == TK_OPEN_BRACKET) {
        int32_t bracketColumn = line[index].column;
        ++index;
        int32_t exprColumn = line[index].column;
        int32_t s;
        if (programs && int32_in_place(runner, line, **programs, s)) {
            // The in-place read does not move index, so it is set to the program's end, where the
            // "]" is expected.
            index = program_end(**programs);
        } else {
            Variant value;
            if (programs) run_program(runner, line, **programs, index, value);
            else evaluate(runner, line, index, value);
            s = value.is(VariantKind::Int32) ? value.int32_payload() : value.to_int32();
        }
        if (programs) ++programs;
        if (s < 0) runner.fail(ERR_INVALID_SUBSCRIPT, exprColumn);
        if (line[index].kind != TK_CLOSE_BRACKET) runner.fail(ERR_INVALID_SUBSCRIPT, line[index].column);
        ++index;
        // Surplus subscripts are still evaluated and stepped over but not stored. The flag makes
        // checked_index fail later, since count alone would look valid for an array with the
        // maximum number of dimensions.
        if (out.count == kMaxArrayDimensions) {
            out.tooMany = true;
            continue;
        }
        out.columns[out.count] = bracketColumn;
        out.values[out.count++] = s;
    }
}

int32_t parsed_element_index(ScriptRunner& runner, const Variant& array, const Subscripts& subs) {
    if (!array.is_array()) runner.fail(ERR_NOT_AN_ARRAY, subs.firstColumn);
    return checked_index(runner, *array.array(), subs);
}

Variant* select_parsed_element(ScriptRunner& runner, Variant& array, const Subscripts& subs, bool forWriting) {
    int32_t flat = parsed_element_index(runner, array, subs);
    if (forWriting) return &element_for_write(array, flat);
    ArrayBlock* block = array.array();
    // Reading leaves an uncreated element uncreated and returns the shared empty text instead.
    return block->is_created(flat) ? &block->element(flat) : &empty_element();
}

Variant* select_element(ScriptRunner& runner, const TokenLine& line, int32_t& index, Variant& array,
                        bool forWriting) {
    Subscripts subs;
    parse_subscripts(runner, line, index, subs);
    // A call in the subscripts may have changed the variable.
    return select_parsed_element(runner, array, subs, forWriting);
}

// Shortcut for reading name[subscript], with the subscript token two places after the name. It
// raises no error itself: a subscript that is neither an Int32 literal nor an Int32 variable, a
// target that is not a one-dimensional array, or an index out of range gives null.
const Variant* element1_in_place(Variables& variables, const Token* tokens, int32_t name) {
    const Variant* array = variables.find_cached(tokens[name]);
    const Token& subscript = tokens[name + 2];
    int32_t at = subscript.i32;
    if (subscript.kind != TK_INT32) {
        const Variant* s = variables.find_cached(subscript);
        if (!s || !s->is(VariantKind::Int32)) return nullptr;
        at = s->int32_payload();
    }
    const ArrayBlock* block = array ? array->array() : nullptr;
    // The unsigned comparison covers both bounds: -1 becomes 4294967295 and fails like any index
    // that is too large.
    if (!block || block->dimension_count() != 1 || uint32_t(at) >= uint32_t(block->sizes_span()[0])) return nullptr;
    return block->is_created(at) ? &block->created_element(at) : &empty_element();
}

void parse_dimensions(ScriptRunner& runner, const TokenLine& line, int32_t& index, DimensionList& out) {
    int32_t firstColumn = line[index].column;
    int32_t extraColumn = 0;
    while (line[index].kind == TK_OPEN_BRACKET) {
        // One dimension beyond the maximum is still parsed and stored, so out.sizes needs room for
        // kMaxArrayDimensions + 1 entries. A second surplus one stops here.
        if (out.count == kMaxArrayDimensions + 1) runner.fail(ERR_INVALID_SUBSCRIPT, line[index].column);
        if (out.count == kMaxArrayDimensions) extraColumn = line[index].column;
        ++index;
        int32_t exprColumn = line[index].column;
        Variant value;
        evaluate(runner, line, index, value);
        int32_t size = value.to_int32();
        if (size < 1) runner.fail(ERR_INVALID_SUBSCRIPT, exprColumn);
        if (line[index].kind != TK_CLOSE_BRACKET) runner.fail(ERR_INVALID_SUBSCRIPT, line[index].column);
        ++index;
        out.sizes[out.count++] = size;
    }
    // Raised after the loop, so a bad size or missing "]" in the surplus dimension is reported
    // first. The column is that of the surplus bracket.
    if (out.count > kMaxArrayDimensions) runner.fail(ERR_TOO_MANY_DIMENSIONS, extraColumn);
    if (check_array_sizes(std::span<const int32_t>(out.sizes, size_t(out.count))) == ArrayStatus::TooManyElements)
        runner.fail(ERR_ARRAY_TOO_LARGE, firstColumn);
}

// Index must be on the opening "[", which fill_list skips unchecked, and ends after the matching
// "]". Items are stored as they are evaluated, so a failure midway leaves the earlier ones
// assigned.
void fill_initialiser(ScriptRunner& runner, const TokenLine& line, int32_t& index, Variant& target) {
    ListState st{runner, line, index, target};
    fill_list(st, 1);
}

}  // namespace wisp
