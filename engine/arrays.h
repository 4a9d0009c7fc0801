// Arrays in statements: subscripts, dimension lists of declarations and initialiser lists.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/script_runner.h"
#include "frontend/token.h"
#include "values/array_block.h"
#include "values/variant.h"

namespace wisp {

struct ExpressionProgram;

// Subscript values of one element selection, with the columns for their errors.
struct Subscripts {
    int32_t values[kMaxArrayDimensions];
    int32_t columns[kMaxArrayDimensions];  // of each "["
    int32_t count = 0;
    bool tooMany = false;
    int32_t firstColumn = 0;
};

// subscripts -> ( "[" expression "]" )* at `index`; `index` ends after them. Error 123.
// `programs` (when given) holds the program of each subscript's expression, one per "[".
void parse_subscripts(ScriptRunner& runner, const TokenLine& line, int32_t& index, Subscripts& out,
                      const ExpressionProgram* const* programs = nullptr);

// The flat index of the element of `array` that parsed subscripts select. Errors 124 (the value
// is no array) and 122 (count or range).
int32_t parsed_element_index(ScriptRunner& runner, const Variant& array, const Subscripts& subscripts);

// The element at a valid flat index of the array `array`, for writing (unshared and created).
inline Variant& element_for_write(Variant& array, int32_t flat) {
    if (array.array()->share_count() > 1) array_unshare(array);
    return array.array()->element(flat);
}

// The same for a store that replaces the element's value and cannot fail (see
// ArrayBlock::element_to_replace).
inline Variant& element_for_store(Variant& array, int32_t flat) {
    if (array.array()->share_count() > 1) array_unshare(array);
    return array.array()->element_to_replace(flat);
}

// The element of `array` that parsed subscripts select, for reading (an element never created
// reads as a shared empty String that must not be written) or for writing (unshared and
// created). Errors 124 (the value is no array) and 122 (count or range).
Variant* select_parsed_element(ScriptRunner& runner, Variant& array, const Subscripts& subscripts,
                               bool forWriting);

// Parses the subscripts ("[" expression "]")... at `index` and selects the element of
// `array`. For reading, an element never created is not created: the result then points at
// a shared empty String that must not be written. Errors 123 (negative, missing "]"), 124
// (the value is no array), 122 (count or range).
Variant* select_element(ScriptRunner& runner, const TokenLine& line, int32_t& index, Variant& array,
                        bool forWriting);

// The element `$v[$w]` or `$v[2]` (one subscript, a variable or an Int32 literal, after the
// array variable at token `name`) where it lies, when the tokens' caches find the variables
// without a search and the read cannot fail; an uncreated element reads as a shared empty text.
// Null otherwise (the caller then reads it the full way). A leaf: it calls nothing.
const Variant* element1_in_place(Variables& variables, const Token* tokens, int32_t name);

// The sizes of a declaration, ("[" expression "]")... at `index`; `index` ends after them.
// Errors 123 (size below 1, missing "]", a 66th bracket), 125 (65 sizes), 130 (too many
// elements).
struct DimensionList {
    int32_t sizes[65];
    int32_t count = 0;
};
void parse_dimensions(ScriptRunner& runner, const TokenLine& line, int32_t& index, DimensionList& out);

// Fills the array `target` from the initialiser list at `index` (its "["); `index` ends
// after the closing "]". Errors 125, 126, 122 and 107.
void fill_initialiser(ScriptRunner& runner, const TokenLine& line, int32_t& index, Variant& target);

}  // namespace wisp
