// Declaration statements: plain, resize, local and global lists, constants, statics, enumerations.
#include "engine/declarations.h"

#include <span>
#include <string>

#include "engine/arrays.h"
#include "engine/expression.h"
#include "engine/expression_program.h"
#include "engine/operators.h"
#include "engine/variables.h"
#include "frontend/keywords.h"
#include "errors/error_codes.h"
#include "values/array_block.h"

namespace wisp {

namespace {

// A new variable holding "" (made as a plain value first: no text is copied).
template <class Name>
Variant* create_empty(Variables& vars, LookupMode scope, uint32_t flags, const Name& name) {
    Variant* v = vars.set(scope, flags, Variant(), name);
    v->set_text(WString());
    return v;
}

// Index of the next "," outside brackets and parentheses, or of the end of the line.
int32_t item_end(const TokenLine& line, int32_t index) {
    // Both kinds of bracket share one depth: in `= f(1, 2), $b` the first comma is at depth 1 and
    // is passed, the second is returned. A closing bracket with no opening one leaves the depth at
    // 0, so later commas still end the item.
    int32_t depth = 0;
    for (;; ++index) {
        const Token& t = line[index];
        if (t.kind == TK_END) return index;
        if (t.kind == TK_OPEN_PAREN || t.kind == TK_OPEN_BRACKET) ++depth;
        else if ((t.kind == TK_CLOSE_PAREN || t.kind == TK_CLOSE_BRACKET) && depth > 0) --depth;
        else if (t.kind == TK_COMMA && depth == 0) return index;
    }
}

// An initialiser that names the variable being declared is error 177.
void check_self_reference(ScriptRunner& runner, const TokenLine& line, int32_t index, const Token& name) {
    // Only the current item is searched, so `$a = 1, $b = $a` passes. `index` is a copy; the
    // caller still evaluates from the start of the initialiser.
    for (int32_t end = item_end(line, index); index < end; ++index) {
        const Token& t = line[index];
        if (t.kind == TK_VARIABLE && t.text == name.text) runner.fail(ERR_SELF_REFERENCE, t.column);
    }
}

// After "=": a bracketed list for an array, an expression for anything else.
void initialise(ScriptRunner& runner, const TokenLine& line, int32_t& index, Variant& target) {
    const Token& first = line[index];
    if (first.kind == TK_OPEN_BRACKET) {
        if (!target.is_array()) runner.fail(ERR_NOT_AN_ARRAY, first.column);
        fill_initialiser(runner, line, index, target);
        return;
    }
    // Whether the target is an array was settled by the dimensions before the "=", so the shapes
    // must agree: a list for an array, an expression for anything else.
    if (target.is_array()) runner.fail(ERR_INITIALISER_SHAPE, first.column);
    // The value is built apart and moved in at the end, so an expression that reads the target
    // still finds its earlier value.
    Variant value;
    evaluate(runner, line, index, value);
    target = std::move(value);
}

// "," continues the list, the end of the line ends it; anything else is `code`.
bool next_item(ScriptRunner& runner, const TokenLine& line, int32_t& index, int32_t code = ERR_DECLARATION_SYNTAX) {
    const Token& t = line[index];
    if (t.kind == TK_END) return false;
    if (t.kind != TK_COMMA) runner.fail(code, t.column);
    // After a trailing comma the caller meets the end of the line where a variable must stand and
    // raises its own syntax error.
    ++index;
    return true;
}

// The span points into `d`, which must outlive its use.
std::span<const int32_t> sizes_of(const DimensionList& d) { return {d.sizes, size_t(d.count)}; }

// declaration -> ( VAR | LOCAL | GLOBAL | RESIZE ) item ( "," item )*
// item -> variable dimensions? ( "=" ( expression | list ) )?
void plain_declaration(ScriptRunner& runner, const TokenLine& line, int32_t index, LookupMode scope,
                       int32_t keyword) {
    // Each item is finished, initialiser included, before the next one is read, so a later item
    // can use the variables declared before it on the same line.
    Variables& vars = *runner.variables;
    bool resize = keyword == KW_REDECLARE;
    do {
        const Token& name = line[index];
        if (name.kind != TK_VARIABLE) runner.fail(ERR_DECLARATION_SYNTAX, name.column);
        uint32_t flags = 0;
        Variant* v = vars.find(scope, name, &flags);
        bool existing = v != nullptr;
        if (existing) {
            if (flags & VAR_CONST) runner.fail(ERR_CONSTANT_REDECLARED, name.column);
            if (flags & VAR_STATIC) runner.fail(ERR_NAME_IS_STATIC, name.column);
        } else {
            // A resize never creates a variable; the other keywords make a missing one, holding ""
            // until sizes or an initialiser replace it.
            if (resize) runner.fail(ERR_UNDECLARED_VARIABLE, name.column);
            v = create_empty(vars, scope, 0, name);
        }
        if (keyword == KW_LOCAL && existing && (flags & VAR_PARAM)) runner.fail(ERR_PARAMETER_REDECLARED, name.column);
        if (keyword == KW_GLOBAL && vars.in_function()) {
            // The lookup above searched the global scope, where a parameter does not show, so the
            // local scope is asked separately whether the name is a parameter.
            uint32_t localFlags = 0;
            if (vars.find(LOOKUP_LOCAL, name, &localFlags) && (localFlags & VAR_PARAM))
                runner.fail(ERR_PARAMETER_REDECLARED, name.column);
        }
        ++index;

        bool dimensioned = line[index].kind == TK_OPEN_BRACKET;
        if (dimensioned) {
            if (resize && !v->is_array()) runner.fail(ERR_RESIZE_NOT_ARRAY, name.column);
            // All sizes are evaluated into `dims` before the variable is touched, so a size
            // expression that reads the variable sees what it held before this declaration.
            DimensionList dims;
            parse_dimensions(runner, line, index, dims);
            if (resize) array_resize(*v, sizes_of(dims));
            else array_create(*v, sizes_of(dims));
        }

        // Redeclaring an existing variable with neither sizes nor "=" leaves its value as it is.
        if (line[index].kind == TK_EQUAL) {
            if (resize) runner.fail(ERR_RESIZE_INITIALISER, line[index].column);
            ++index;
            // A redeclared scalar starts again from "", which its initialiser then reads.
            if (existing && !dimensioned) v->set_text(WString());
            if (runner.options.mustDeclare) check_self_reference(runner, line, index, name);
            initialise(runner, line, index, *v);
        }
    } while (next_item(runner, line, index));
}

// constant -> CONST item ( "," item )* ; item -> variable dimensions? "=" ( expression | list )
void constant_declaration(ScriptRunner& runner, const TokenLine& line, int32_t index, LookupMode scope) {
    Variables& vars = *runner.variables;
    do {
        const Token& name = line[index];
        if (name.kind != TK_VARIABLE) runner.fail(ERR_DECLARATION_SYNTAX, name.column);
        uint32_t flags = 0;
        // Any variable already found under the name is refused, constant or not; the flags only
        // choose the error.
        if (vars.find(scope, name, &flags))
            runner.fail((flags & VAR_CONST) ? ERR_CONSTANT_REDECLARED : ERR_REDECLARED_AS_CONSTANT, name.column);
        // The constant flag is set from the start; the array and the initialiser are written
        // straight through `v`, not by a lookup that would have to respect the flag.
        Variant* v = create_empty(vars, scope, VAR_CONST, name);
        ++index;
        if (line[index].kind == TK_OPEN_BRACKET) {
            DimensionList dims;
            parse_dimensions(runner, line, index, dims);
            array_create(*v, sizes_of(dims));
        }
        if (line[index].kind != TK_EQUAL) runner.fail(ERR_ASSIGNMENT_EXPECTED, line[index].column);
        ++index;
        // Unlike in the other declarations, this check does not depend on mustDeclare. The
        // constant already exists as "" here, so without the check `$a = $a` would quietly read
        // that.
        check_self_reference(runner, line, index, name);
        initialise(runner, line, index, *v);
    } while (next_item(runner, line, index));
}

// static -> STATIC ( LOCAL | GLOBAL )? item ( "," item )* ; the initialiser runs once.
void static_declaration(ScriptRunner& runner, const TokenLine& line, int32_t index, LookupMode scope) {
    Variables& vars = *runner.variables;
    // A scope keyword after STATIC replaces the scope passed in, so the later word wins.
    if (line[index].kind == TK_KEYWORD) {
        if (line[index].i32 == KW_LOCAL) scope = LOOKUP_LOCAL;
        else if (line[index].i32 == KW_GLOBAL) scope = LOOKUP_GLOBAL;
        else runner.fail(ERR_DECLARATION_SYNTAX, line[index].column);
        ++index;
    }
    do {
        const Token& name = line[index];
        if (name.kind != TK_VARIABLE) runner.fail(ERR_DECLARATION_SYNTAX, name.column);
        if (vars.find(scope, name)) runner.fail(ERR_STATIC_EXISTS, name.column);
        WString key = from_ascii(std::to_string(vars.function_line()) + ".");
        key.append(name.text);
        Variant* storage = vars.find(LOOKUP_STATIC, key);
        bool first = storage == nullptr;
        if (first) storage = create_empty(vars, LOOKUP_STATIC, 0, key);
        // The storage stays under its key between calls, while the name is bound to it again on
        // each run, locally inside a function and globally outside.
        vars.bind_alias(name.text, storage, VAR_STATIC, vars.in_function() ? LOOKUP_LOCAL : LOOKUP_GLOBAL);
        ++index;
        if (line[index].kind == TK_OPEN_BRACKET) {
            DimensionList dims;
            parse_dimensions(runner, line, index, dims);
            ArrayBlock* old = storage->array();
            // Sizes are evaluated on every run, but the array is left alone while its shape
            // matches, so its elements survive: [3][4] met again as [3][4] changes nothing,
            // whereas [3][5] resizes it.
            bool same = old && old->dimension_count() == dims.count;
            for (int32_t k = 0; same && k < dims.count; ++k) same = old->size(k) == dims.sizes[k];
            if (!same) array_resize(*storage, sizes_of(dims));
        }
        if (line[index].kind == TK_EQUAL) {
            ++index;
            if (first) {
                if (runner.options.mustDeclare) check_self_reference(runner, line, index, name);
                initialise(runner, line, index, *storage);
            } else {
                // Later runs step over the initialiser without evaluating it, so its calls have no
                // further effect and the stored value stays.
                index = item_end(line, index);
            }
        }
    } while (next_item(runner, line, index));
}

// enumeration -> ENUM ( STEP ( "+" | "-" | "*" )? integer )? item ( "," item )*
// item -> variable ( "=" expression )?
void enum_declaration(ScriptRunner& runner, const TokenLine& line, int32_t index, LookupMode scope) {
    Variables& vars = *runner.variables;
    OperatorId stepOp = OP_ADD;
    Variant step = Variant::from_int32(1);
    if (is_keyword(line[index], KW_STEP)) {
        ++index;
        // The sign is taken as the operator and not as part of the number: STEP -2 subtracts 2
        // each time. What follows must be an Int32 literal, not an expression.
        switch (line[index].kind) {
            case TK_PLUS: ++index; break;
            case TK_MINUS: stepOp = OP_SUBTRACT; ++index; break;
            case TK_STAR: stepOp = OP_MULTIPLY; ++index; break;
            default: break;
        }
        if (line[index].kind != TK_INT32) runner.fail(ERR_ENUM_SYNTAX, line[index].column);
        step.set_int32(line[index].i32);
        ++index;
    }
    // Multiplying starts from 1, since 0 would never change: STEP *2 yields 1, 2, 4.
    Variant running = Variant::from_int32(stepOp == OP_MULTIPLY ? 1 : 0);
    do {
        const Token& name = line[index];
        if (name.kind != TK_VARIABLE) runner.fail(ERR_ENUM_SYNTAX, name.column);
        ++index;
        if (line[index].kind == TK_EQUAL) {
            ++index;
            evaluate(runner, line, index, running);
        }
        if (vars.find(scope, name)) runner.fail(ERR_ASSIGN_TO_CONSTANT, name.column);
        vars.set(scope, VAR_CONST, running, name);
        // The step is applied after the constant is stored, and to explicit values too, so
        // numbering goes on from them: `$a, $b = 10, $c` gives 0, 10, 11.
        apply_operator(stepOp, running, step);
    } while (next_item(runner, line, index));
}

}  // namespace

bool is_declaration_keyword(int32_t keyword) {
    switch (keyword) {
        case KW_DECLARE:
        case KW_REDECLARE:
        case KW_LOCAL:
        case KW_GLOBAL:
        case KW_CONST:
        case KW_STATIC:
        case KW_ENUM: return true;
        default: return false;
    }
}

namespace {

LookupMode declaration_scope(int32_t keyword) {
    // The remaining keywords get LOOKUP_AUTO. When a second keyword follows, as in GLOBAL CONST,
    // the scope still comes from the first.
    return keyword == KW_LOCAL ? LOOKUP_LOCAL : keyword == KW_GLOBAL ? LOOKUP_GLOBAL : LOOKUP_AUTO;
}

}  // namespace

bool declares_sized_item(const TokenLine& line) {
    int32_t keyword = line[0].i32;
    // The order of the tests matters: each token is read only after the one before it proved not
    // to be the end of the line.
    if (line[0].kind != TK_KEYWORD || (keyword != KW_DECLARE && keyword != KW_LOCAL && keyword != KW_GLOBAL) ||
        line[1].kind != TK_VARIABLE || line[2].kind != TK_OPEN_BRACKET)
        return false;
    // The general path creates the variable before it reads the sizes, the in-place path after.
    // Refusing lines that name it again keeps that difference from showing.
    for (int32_t i = 2; line[i].kind != TK_END; ++i)
        if (line[i].kind == TK_VARIABLE && line[i].text == line[1].text) return false;
    return true;
}

bool declare_array_in_place(ScriptRunner& runner, const TokenLine& line, const ExpressionProgram* const* programs,
                            int32_t count) {
    // The sizes are read first: the reads have no effect.
    int32_t sizes[kMaxArrayDimensions];
    // The product is 64 bits wide and tested after each factor: 100000 by 100000 makes
    // 10000000000, which an Int32 could not hold, and is compared correctly.
    int64_t total = 1;
    for (int32_t k = 0; k < count; ++k) {
        // The variable is created only after every size has passed, so a false return leaves
        // nothing half done and the general path can start afresh and raise any error.
        if (!int32_in_place(runner, line, *programs[k], sizes[k]) || sizes[k] < 1) return false;
        total *= sizes[k];
        if (total > kMaxArrayElements) return false;
    }
    // An existing variable, or a local one where a global is declared, takes the general path.
    Variant* v = runner.variables->create(declaration_scope(line[0].i32), line[1]);
    if (!v) return false;
    v->set_array(ArrayBlock::create({sizes, size_t(count)}));
    return true;
}

void execute_declaration(ScriptRunner& runner, const TokenLine& line, int32_t index) {
    int32_t keyword = line[index].i32;
    LookupMode scope = declaration_scope(keyword);
    switch (keyword) {
        case KW_CONST: constant_declaration(runner, line, index + 1, scope); return;
        case KW_STATIC: static_declaration(runner, line, index + 1, scope); return;
        case KW_ENUM: enum_declaration(runner, line, index + 1, scope); return;
        default: break;  // KW_DECLARE, KW_REDECLARE
    }
    ++index;
    if (line[index].kind == TK_KEYWORD) {
        switch (line[index].i32) {
            case KW_CONST: constant_declaration(runner, line, index + 1, scope); return;
            case KW_STATIC: static_declaration(runner, line, index + 1, scope); return;
            case KW_ENUM: enum_declaration(runner, line, index + 1, scope); return;
            // Any other second keyword falls through to plain_declaration, which rejects it
            // because it is not a variable.
            default: break;
        }
    }
    plain_declaration(runner, line, index, scope, keyword);
}

}  // namespace wisp
