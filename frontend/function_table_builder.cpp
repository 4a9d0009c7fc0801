// The function-table builder: parses each function header's parameter list and finds its end line.
#include "frontend/function_table_builder.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "frontend/keywords.h"
#include "errors/error_codes.h"

namespace wisp {

namespace {

constexpr size_t kSortedFrom = 6;  // from this many functions on, lookups use the sorted index

bool is_literal(const Token& token) {
    switch (token.kind) {
        case TK_STRING: case TK_INT32: case TK_INT64: case TK_DOUBLE: case TK_KEYWORD: return true;
        default: return false;
    }
}

// Token i of a line, or the end token past its last one.
const Token& at(const TokenLine& line, int32_t i) {
    static const Token kEnd;
    return i < line.size() ? line[i] : kEnd;
}

// header -> FUNCTION name "(" [param {"," param}] ")"
// param  -> {BYREF | CONST} $var ["=" ["+" | "-"] literal]
// Fills `function`; 0, or the error code.
// `defined` holds the names of the functions before this one (views into their names).
int32_t parse_header(const TokenLine& line, const std::unordered_set<std::u16string_view>& defined,
                     UserFunction& function) {
    if (at(line, 1).kind != TK_USER_FUNCTION) return ERR_FUNCTION_HEADER;
    function.name = at(line, 1).text;
    if (defined.count(function.name.view())) return ERR_FUNCTION_DEFINED_TWICE;
    if (at(line, 2).kind != TK_OPEN_PAREN) return ERR_FUNCTION_HEADER;
    int32_t i = 3;
    bool anyDefault = false;
    if (at(line, i).kind != TK_CLOSE_PAREN) {
        for (;;) {
            UserParameter param;
            for (; at(line, i).kind == TK_KEYWORD; ++i) {
                if (is_keyword(at(line, i), KW_BY_REFERENCE)) param.byReference = true;
                else if (is_keyword(at(line, i), KW_CONST)) param.isConst = true;
                else return ERR_FUNCTION_HEADER;
            }
            if (at(line, i).kind != TK_VARIABLE) return ERR_PARAMETER_DECLARATION;
            param.name = at(line, i++).text;
            for (const UserParameter& earlier : function.params)
                if (earlier.name == param.name) return ERR_PARAMETER_TWICE;
            if (at(line, i).kind == TK_EQUAL) {
                ++i;
                if (at(line, i).kind == TK_PLUS || at(line, i).kind == TK_MINUS)
                    param.negateDefault = at(line, i++).kind == TK_MINUS;
                if (!is_literal(at(line, i)) || param.byReference) return ERR_FUNCTION_HEADER;
                param.hasDefault = true;
                param.defaultToken = at(line, i++);
                if (!anyDefault) function.minParams = int32_t(function.params.size());
                anyDefault = true;
            } else if (anyDefault) {
                return ERR_FUNCTION_HEADER;
            }
            function.params.push_back(param);
            if (at(line, i).kind == TK_CLOSE_PAREN) break;
            if (at(line, i).kind != TK_COMMA) return ERR_FUNCTION_HEADER;
            if (at(line, ++i).kind == TK_CLOSE_PAREN) return ERR_PARAMETER_DECLARATION;
        }
    }
    if (at(line, i + 1).kind != TK_END) return ERR_UNEXPECTED_TEXT;
    function.maxParams = int32_t(function.params.size());
    if (!anyDefault) function.minParams = function.maxParams;
    return 0;
}

// The line of the function end after `header`, or 0 when another header or the end comes first.
int32_t find_end(const ScriptImage& image, int32_t header) {
    for (int32_t n = header + 1; n < int32_t(image.tokenLines.size()); ++n) {
        const Token& first = at(image.tokenLines[size_t(n)], 0);
        if (is_keyword(first, KW_END_FUNCTION)) return n;
        if (is_keyword(first, KW_FUNCTION)) return 0;
    }
    return 0;
}

}  // namespace

bool build_function_table(ScriptImage& image, ErrorSink& sink) {
    FunctionTable& table = image.functions;
    table = FunctionTable();
    std::unordered_set<std::u16string_view> defined;
    for (int32_t n = 1; n < int32_t(image.tokenLines.size()); ++n) {
        const TokenLine& line = image.tokenLines[size_t(n)];
        if (!is_keyword(at(line, 0), KW_FUNCTION)) continue;
        UserFunction function;
        function.headerLine = n;
        int32_t error = parse_header(line, defined, function);
        if (!error && !(function.endLine = find_end(image, n))) error = ERR_FUNCTION_NESTING;
        if (error) {
            sink.report_error(error, n, -1);
            return true;
        }
        table.functions.push_back(std::move(function));
        defined.insert(table.functions.back().name.view());
    }
    if (table.functions.size() >= kSortedFrom) {
        // Names are unique, so any correct sort gives the one order the lookup expects.
        for (size_t i = 0; i < table.functions.size(); ++i) table.sortedByName.push_back(int32_t(i));
        std::sort(table.sortedByName.begin(), table.sortedByName.end(), [&](int32_t a, int32_t b) {
            return table.functions[size_t(a)].name.view() < table.functions[size_t(b)].name.view();
        });
    }
    return false;
}

}  // namespace wisp
