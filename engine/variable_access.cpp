// Variables in statements and expressions: operand reads, write targets and subscripts.
#include "engine/variable_access.h"

#include "engine/arrays.h"
#include "engine/expression.h"
#include "engine/object_members.h"
#include "errors/error_codes.h"

namespace wisp {

// Turns a variable token and the subscripts after it into a value to read or a slot to write. Both
// paths look the name up in runner.variables, step index past it, then let select_element handle
// any brackets, its last argument telling a read from a write. Reads carry on with out, through
// either read_members or expand_read_text. The code relies on fail() not returning, since v is
// used right after it.
void read_variable(ScriptRunner& runner, const TokenLine& line, int32_t& index, Variant& out) {
    const Token& name = line[index];
    Variant* v = runner.variables->find(LOOKUP_AUTO, name);
    if (!v) runner.fail(ERR_UNDECLARED_VARIABLE, name.column);
    ++index;
    if (line[index].kind == TK_OPEN_BRACKET) {
        if (!v->is_array()) runner.fail(ERR_NOT_AN_ARRAY, line[index].column);
        v = select_element(runner, line, index, *v, false);
    }
    out.assign(*v);
    if (out.is(VariantKind::ComVariant) && line[index].kind == TK_MEMBER) {
        read_members(runner, line, index, out);
        return;
    }
    expand_read_text(runner, out);
}

void expand_read_text(ScriptRunner& runner, Variant& value) {
    if (value.is_string() && (runner.options.expandEnvInStrings || runner.options.expandVarsInStrings)) {
        WString expanded = expand_text(runner, value.text());
        if (!expanded.empty()) value.set_text(std::move(expanded));
    }
}

Variant* select_variable_for_write(ScriptRunner& runner, const TokenLine& line, int32_t& index,
                                   LookupMode mode, bool createIfMissing, uint32_t* flags,
                                   ArrayBlock** store) {
    const Token& name = line[index];
    uint32_t found = 0;
    Variant* v = runner.variables->find(mode, name, &found);
    if (!v) {
        if (!createIfMissing) return nullptr;
        // With LOOKUP_AUTO in a function, a name found in neither table becomes a local, not a
        // global.
        v = runner.variables->set(mode, 0, Variant::from_text(WString()), name);
        found = 0;
    }
    if (flags) *flags = found;
    if (store) *store = nullptr;
    ++index;
    if (line[index].kind == TK_OPEN_BRACKET) {
        if (!v->is_array()) runner.fail(ERR_NOT_AN_ARRAY, line[index].column);
        Variant* array = v;
        v = select_element(runner, line, index, *array, true);
        // Taken after select_element, since unsharing for a write may give the array another
        // store.
        if (store) *store = array->array();
    }
    return v;
}

}  // namespace wisp
