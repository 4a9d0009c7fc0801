// Calls of string and pattern built-ins without a runner, and a compact rendering of results.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtins/table/builtin_table.h"
#include "builtins/strings/string_builtins.h"
#include "values/array_block.h"

namespace wisp::testing {

struct Call {
    Variant result;
    CallOutcome out;
};

inline Variant arg(int32_t v) { return Variant::from_int32(v); }
inline Variant arg(double v) { Variant r; r.set_double(v); return r; }
inline Variant arg(const char* utf8) { return Variant::from_text(from_utf8(utf8)); }
inline Variant arg(const char16_t* s) { return Variant::from_text(WString(s)); }

// Runs the row's operation as the call path would: the result starts as Int32 1.
inline Call call(BuiltinRole role, std::vector<Variant> args) {
    Call c;
    c.result.set_int32(1);
    TextOperation op = text_operation(role);
    EXPECT_NE(op, nullptr);
    if (op) op(args, c.result, c.out);
    return c;
}

// Texts as UTF-8, Int32 as "#n", arrays as "[a|b]" (nested), other kinds by their text form.
inline std::string show(const Variant& v) {
    if (v.is(VariantKind::Int32)) return std::string(1, '#').append(std::to_string(v.to_int32()));
    if (ArrayBlock* b = v.array()) {
        std::string s = "[";
        for (int32_t i = 0; i < b->total(); ++i) {
            if (i) s += "|";
            s += b->is_created(i) ? show(b->element(i)) : "";
        }
        return s + "]";
    }
    return to_utf8(v.text());
}

// The extended value, or "-" when the call did not set it.
inline std::string extended(const Call& c) { return c.out.extendedSet ? show(Variant::from_int32(c.out.extended)) : "-"; }

// One call and what it should give: the result as show() renders it, the error value, and the
// extended value as extended() renders it.
struct Case {
    BuiltinRole role;
    std::vector<Variant> args;
    std::string result;
    int32_t error = 0;
    std::string ext = "-";
};

inline void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        auto got = call(c.role, c.args);
        std::string where = std::string(builtin_row(builtin_index(c.role)).spelling) + " case " +
                            std::to_string(&c - cases.data());
        EXPECT_EQ(show(got.result), c.result) << where;
        EXPECT_EQ(got.out.error, c.error) << where;
        EXPECT_EQ(extended(got), c.ext) << where;
    }
}

}  // namespace wisp::testing
