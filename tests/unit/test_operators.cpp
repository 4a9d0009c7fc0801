// Operators and the evaluator where a script cannot see the result's kind; variable tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/declarations.h"
#include "engine/expression.h"
#include "engine/operators.h"
#include "engine/script_runner.h"
#include "engine/variables.h"
#include "frontend/tokenizer.h"
#include "host/startup.h"
#include "values/array_block.h"

namespace wisp {
namespace {

using K = VariantKind;

// These builders fix the exact kind of each operand, so a table row can tell an Int32 1 from an
// Int64 or Double 1, and the kind of the result depends on the operator alone.
Variant int32_value(int32_t i) { return Variant::from_int32(i); }
Variant int64_value(int64_t i) { Variant v; v.set_int64(i); return v; }
Variant double_value(double d) { Variant v; v.set_double(d); return v; }
Variant text_value(const char* s) { return Variant::from_text(from_utf8(s)); }
Variant bool_value(bool b) { Variant v; v.set_bool(b); return v; }
Variant handle_value(uint32_t h) { Variant v; v.set_handle(h); return v; }
// The length comes from strlen, so a binary test value ends at its first zero byte; "ab" gives two
// bytes, which print as 0x6162.
Variant binary_value(const char* bytes) { Variant v; v.set_binary(bytes, uint32_t(std::strlen(bytes))); return v; }
// No element is set, because the cases look only at the kind and at the empty text an array gives.
Variant array_value() {
    Variant v;
    const int32_t sizes[] = {2};
    array_create(v, sizes);
    return v;
}

// Int32 results that overflow widen to Int64, while Int64 results wrap: INT64_MAX + 1 gives the
// smallest value. Text and bool operands give a Double. A handle gives a handle only on the left:
// handle 3 * 2 stays a Handle, but 3 * handle 2 is the Double 0. An array on the left of + or &
// stays an Array.
TEST(Operators, KindsOfResults) {
    // A null text means that only the kind is compared, as for handles. Rows for one-operand
    // operators pass an empty Variant on the right.
    struct Case { OperatorId op; Variant left, right; K kind; const char* text; };
    const Case cases[] = {
        {OP_ADD, int32_value(2147483647), int32_value(1), K::Int64, "2147483648"},
        {OP_ADD, int32_value(1), int32_value(2), K::Int32, "3"},
        {OP_ADD, int32_value(1), int64_value(2), K::Int64, "3"},
        {OP_ADD, int64_value(INT64_MAX), int32_value(1), K::Int64, "-9223372036854775808"},
        {OP_ADD, int32_value(1), double_value(0.5), K::Double, "1.5"},
        {OP_ADD, text_value("10"), int32_value(5), K::Double, "15"},
        {OP_ADD, bool_value(true), int32_value(1), K::Double, "2"},
        {OP_ADD, handle_value(16), int32_value(-1), K::Handle, nullptr},
        {OP_ADD, binary_value("ab"), binary_value("c"), K::Binary, "0x616263"},
        {OP_ADD, binary_value("ab"), int32_value(3), K::Double, "3"},
        {OP_ADD, array_value(), int32_value(3), K::Array, ""},
        {OP_SUBTRACT, int32_value(-2147483647 - 1), int32_value(1), K::Int64, "-2147483649"},
        {OP_SUBTRACT, binary_value("ab"), binary_value("c"), K::Double, "0"},
        {OP_SUBTRACT, handle_value(16), int32_value(1), K::Handle, nullptr},
        {OP_MULTIPLY, int32_value(65536), int32_value(65536), K::Int64, "4294967296"},
        {OP_MULTIPLY, int32_value(-3), int32_value(4), K::Int32, "-12"},
        {OP_MULTIPLY, handle_value(3), int32_value(2), K::Handle, nullptr},
        {OP_MULTIPLY, int32_value(3), handle_value(2), K::Double, "0"},
        {OP_DIVIDE, int32_value(6), int32_value(3), K::Double, "2"},
        {OP_DIVIDE, int32_value(1), int32_value(0), K::Double, "inf"},
        {OP_DIVIDE, handle_value(6), int32_value(3), K::Handle, nullptr},
        {OP_NEGATE, int32_value(-2147483647 - 1), Variant(), K::Int64, "2147483648"},
        {OP_NEGATE, text_value("4"), Variant(), K::Double, "-4"},
        {OP_CONCAT, int32_value(10), int32_value(5), K::String, "105"},
        {OP_CONCAT, binary_value("a"), binary_value("b"), K::Binary, "0x6162"},
        {OP_CONCAT, binary_value("a"), int32_value(1), K::String, "0x611"},
        {OP_CONCAT, array_value(), int32_value(1), K::Array, ""},
        {OP_POWER, int32_value(2), int32_value(3), K::Double, "8"},
        {OP_EQUAL, text_value("abc"), text_value("ABC"), K::Bool, "True"},
        {OP_EQUAL_EXACT, text_value("abc"), text_value("ABC"), K::Bool, "False"},
        {OP_NOT, int32_value(0), Variant(), K::Bool, "True"},
    };
    for (const Case& c : cases) {
        // The operator writes its result into its left operand, so each row works on a copy and
        // c.left still holds the original for the failure message.
        Variant left = c.left;
        apply_operator(c.op, left, c.right);
        EXPECT_EQ(left.kind(), c.kind) << "operator " << c.op << " on " << to_utf8(c.left.text());
        if (c.text) {
            EXPECT_EQ(to_utf8(left.text()), c.text) << "operator " << c.op;
        }
    }
    Variant h = handle_value(16);
    apply_operator(OP_ADD, h, int64_value(0x100000002LL));  // low 32 bits of a 64-bit value
    // The table checks handles by kind only, so this is where the number itself is tested: the low
    // half of 0x100000002 is 2, and 16 + 2 = 18.
    EXPECT_EQ(h.handle_payload(), 18u);
}

TEST(Operators, ConcatenationAppendsInPlace) {
    Variant s = text_value("x");
    // A changed buffer address stands for a reallocation, so comparing it after each append counts
    // how often the text had to move.
    const char16_t* last = s.text().c_str();
    int moves = 0;
    for (int i = 0; i < 100000; ++i) {
        apply_operator(OP_CONCAT, s, text_value("y"));
        if (s.text().c_str() != last) ++moves;
        last = s.text().c_str();
    }
    EXPECT_EQ(s.text().length(), 100001);
    // Doubling from 1 to 100001 units takes about 17 moves and growing by half about 29, so 40
    // leaves room for either.
    EXPECT_LT(moves, 40);  // geometric growth, not a copy per append
    // Both operands are the same object here, so the append must still read all 100001 old units
    // while its own target grows.
    apply_operator(OP_CONCAT, s, s);
    EXPECT_EQ(s.text().length(), 200002);
}

// An exponent of zero gives 1 even for a NaN base. With a base of -0.0 or -inf the sign survives
// only for odd whole exponents: -0.0 ^ 3 is -0.0 and -0.0 ^ -3 is -inf, but -0.0 ^ 2.5 is plain 0.
TEST(Operators, PowerRules) {
    constexpr double inf = INFINITY;
    // 0.0 and -0.0 compare equal, so a wrong sign would slip past EXPECT_EQ; negativeZero marks
    // the rows where the zero must be negative.
    struct Case { Variant base, exponent; double expected; bool negativeZero; };
    const Case cases[] = {
        {int32_value(0), int32_value(0), 1.0, false},
        {double_value(NAN), double_value(-0.0), 1.0, false},
        {int32_value(0), int32_value(-1), inf, false},
        {double_value(-0.0), int32_value(-3), -inf, false},
        {double_value(-0.0), int32_value(3), 0.0, true},
        {double_value(-0.0), double_value(2.5), 0.0, false},
        {double_value(0.5), double_value(inf), 0.0, false},
        {double_value(0.5), double_value(-inf), inf, false},
        {int32_value(3), double_value(-inf), 0.0, false},
        {int32_value(-1), double_value(inf), 1.0, false},
        {double_value(-inf), int32_value(-3), 0.0, true},
        {double_value(-inf), int32_value(2), inf, false},
        {double_value(inf), double_value(-0.5), 0.0, false},
        {int32_value(-8), int32_value(3), -512.0, false},
        {double_value(-2.0), int64_value(4), 16.0, false},
        {text_value("-8"), int32_value(3), -512.0, false},
    };
    for (const Case& c : cases) {
        double r = power_of(c.base, c.exponent);
        EXPECT_EQ(r, c.expected) << to_utf8(c.base.text()) << " ^ " << to_utf8(c.exponent.text());
        // The sign bit must be set for a flagged zero or for a result below zero, such as -512 or
        // -inf, and clear otherwise.
        EXPECT_EQ(std::signbit(r), c.negativeZero || c.expected < 0) << to_utf8(c.base.text());
    }
    // NaN is unequal to itself, so this case cannot sit in the table. 1.0 / 3 is not a whole
    // number, so a negative base has no real result.
    EXPECT_TRUE(std::isnan(power_of(int32_value(-8), double_value(1.0 / 3))));
}

// Evaluates expressions and declarations on a runner of its own; errors go to standard output.
class EvaluatorTest : public ::testing::Test {
protected:
    // The framework builds a new fixture for each test, so variables, options and run state do not
    // carry over from one test to the next.
    ScriptRunner runner;

    // error_of finds error numbers in captured standard output, so it depends on this switch.
    void SetUp() override { runner.host->consoleErrors = true; }

    // A scan failure is recorded but does not stop the test; the line is returned either way.
    TokenLine scan(const char* text) {
        TokenLine line;
        EXPECT_EQ(scan_line(from_utf8(text), nullptr, false, line).code, 0) << text;
        return line;
    }
    Variant eval(const char* text) {
        TokenLine line = scan(text);
        int32_t index = 0;
        Variant result;
        evaluate(runner, line, index, result);
        // evaluate moves index forward to the token that ended the expression. Anything but the
        // end token means that part of the text was left unread.
        EXPECT_EQ(line[index].kind, TK_END) << text;
        return result;
    }
    // The number of the fatal error that `run` reports, or 0.
    template <typename Run>
    int error_of(Run run) {
        ::testing::internal::CaptureStdout();
        // A fatal error leaves run as a ScriptAbort. It is caught here so that the capture is
        // always ended for that case and the printed message can be read.
        try {
            run();
        } catch (const ScriptAbort&) {
        }
        std::string out = ::testing::internal::GetCapturedStdout();
        size_t at = out.find("error ");
        // The 6 skips the length of "error ", so atoi starts at the digits: "error 177" gives 177.
        return at == std::string::npos ? 0 : std::atoi(out.c_str() + at + 6);
    }
    void declare(const char* text) {
        TokenLine line = scan(text);
        execute_declaration(runner, line, 0);
    }
    // Names are kept in upper case without the dollar sign, so a script's $y is looked up as "Y".
    // The pointer refers to the table's own value.
    Variant* variable(const char* name) { return runner.variables->find(LOOKUP_AUTO, from_utf8(name)); }
};

TEST_F(EvaluatorTest, ResultKinds) {
    struct Case { const char* expression; K kind; const char* text; };
    // The rows also fix precedence: & binds looser than +, so "a" & 1 + 2 is a3, and NOT covers
    // the whole comparison 1 = 2. In 1 + 2 * 3 - 4 / 2 the division gives a Double, which makes
    // the final 5 a Double too.
    const Case cases[] = {
        {"2147483647 + 1", K::Int64, "2147483648"},
        {"-(-2147483647 - 1)", K::Int64, "2147483648"},
        {"\"3\" * 1", K::Double, "3"},
        {"1 + 2 * 3 - 4 / 2", K::Double, "5"},
        {"(1 + 2) * 3", K::Int32, "9"},
        {"\"a\" & 1 + 2", K::String, "a3"},
        {"NOT 1 = 2", K::Bool, "True"},
        {"0 AND 1 / 0", K::Bool, "False"},
        {"2 OR 0", K::Bool, "True"},
        {"DEFAULT", K::Keyword, "Default"},
        {"9223372036854775807 * 2", K::Int64, "-2"},
    };
    for (const Case& c : cases) {
        Variant v = eval(c.expression);
        EXPECT_EQ(v.kind(), c.kind) << c.expression;
        EXPECT_EQ(to_utf8(v.text()), c.text) << c.expression;
    }
}

TEST_F(EvaluatorTest, StopsAtTheGivenIndexAndEndingTokens) {
    TokenLine line = scan("1 + 2, 3");
    int32_t index = 0;
    Variant result;
    evaluate(runner, line, index, result);
    // The index stays on the comma, not past it, so a caller can see what ended the expression.
    EXPECT_EQ(line[index].kind, TK_COMMA);
    EXPECT_EQ(result.to_int32(), 3);
    line = scan("4 * 5 + 6");
    index = 0;
    // The last argument is an end index: tokens 0 to 2 are 4, * and 5, so "+ 6" is left out and
    // the result is 20, not 26.
    evaluate(runner, line, index, result, 3);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(result.to_int32(), 20);
}

// Each of the 300 open groups waits for its right operand, so all are pending at once; they add
// 300 to the innermost 1. The power chain gives 2 whichever way it groups, so it tests length and
// not associativity.
TEST_F(EvaluatorTest, DeepNestingUsesTheHeap) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "(1 + ";
    text += "1";
    for (int i = 0; i < 300; ++i) text += ")";
    EXPECT_EQ(eval(text.c_str()).to_int32(), 301);
    text = "2";
    for (int i = 0; i < 200; ++i) text += " ^ 1";
    EXPECT_EQ(eval(text.c_str()).to_double(), 2.0);
}

void set_environment(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value);  // an empty value removes the variable: it reads as missing
#else
    // The 1 replaces a value that is already set. Here an empty value leaves the variable set but
    // empty, and the expansion test expects the same text in both branches.
    setenv(name, value, 1);
#endif
}

TEST_F(EvaluatorTest, TextExpansion) {
    set_environment("WISP_TEST_ENV", "env");
    set_environment("WISP_TEST_EMPTY", "");
    runner.variables->set(LOOKUP_GLOBAL, 0, text_value("val"), from_utf8("NAME"));
    struct Case { bool environment, variables; const char* text; const char* expected; };
    // A doubled mark collapses to one, so "100%%" becomes "100%". A name that is not found keeps
    // its marks, and a single mark without a partner stays as it is. Variable names match in any
    // case, so $NAME$ and $name$ read the same value.
    const Case cases[] = {
        {false, false, "%WISP_TEST_ENV% $name$", "%WISP_TEST_ENV% $name$"},
        {true, false, "a%WISP_TEST_ENV%b 100%% %WISP_TEST_EMPTY% %NO_SUCH_WISP_VAR%", "aenvb 100% %WISP_TEST_EMPTY% %NO_SUCH_WISP_VAR%"},
        {true, false, "50% off", "50% off"},
        {false, true, "[$name$] $$ @@ $missing$ $Name", "[val] $ @ $missing$ $Name"},
        {false, true, "$name$@", "val@"},
        {true, true, "%WISP_TEST_ENV%$NAME$", "envval"},
    };
    for (const Case& c : cases) {
        runner.options.expandEnvInStrings = c.environment;
        runner.options.expandVarsInStrings = c.variables;
        EXPECT_EQ(to_utf8(expand_text(runner, from_utf8(c.text))), c.expected) << c.text;
    }
    // A variable whose expansion is empty reads unexpanded.
    runner.variables->set(LOOKUP_GLOBAL, 0, text_value("$name$"), from_utf8("REF"));
    // NAME has to be empty by the time $ref is read: the stored "$name$" then expands to nothing,
    // and the read gives back "$name$" itself.
    runner.variables->set(LOOKUP_GLOBAL, 0, text_value(""), from_utf8("NAME"));
    runner.options.expandVarsInStrings = true;
    EXPECT_EQ(to_utf8(eval("$ref").text()), "$name$");
}

TEST_F(EvaluatorTest, MustDeclareChecksSelfReference) {
    // $x exists before the failing line, so error 177 comes from the initializer reading the
    // variable it declares, not from an unknown name, which gives 121.
    declare("Var $x = 1");
    runner.options.mustDeclare = true;
    EXPECT_EQ(error_of([&] { declare("Var $x = $x + 1"); }), 177);
    // The fatal error ended the run, so the state is put back before the same runner executes more
    // declarations.
    runner.state = RS_RUNNING;
    runner.options.mustDeclare = false;
    declare("Var $y = 1");
    declare("Var $y = $y & \"!\"");
    // The result is "!" and not "1!": redeclaring $y drops its old value before the initializer
    // reads it.
    EXPECT_EQ(to_utf8(variable("Y")->text()), "!");
}

TEST_F(EvaluatorTest, ErrorNumbers) {
    struct Case { const char* expression; int code; };
    // The last two rows differ only in the left side of OR. After 0 the right side is evaluated
    // and its open parenthesis gives 107; after 1 it is skipped and the same text gives 110.
    const Case cases[] = {
        {"", 110}, {"1 +", 110}, {"(1", 107}, {"1)", 109}, {"1 2", 110}, {"$nope", 121}, {"1 OR (1", 110}, {"0 OR (1", 107},
    };
    for (const Case& c : cases) {
        runner.state = RS_RUNNING;
        EXPECT_EQ(error_of([&] { eval(c.expression); }), c.code) << c.expression;
    }
}

TEST(VariablesTable, ScopesAliasesAndTokenCache) {
    Variables vars;
    TokenLine line;
    ASSERT_EQ(scan_line(from_utf8("$v"), nullptr, false, line).code, 0);
    // The same token object serves the lookups below, so whatever a lookup remembers in it must
    // still lead to the right variable after scopes are pushed and popped.
    const Token& v = line[0];
    vars.set(LOOKUP_GLOBAL, VAR_CONST | VAR_ALIAS, text_value("g"), v);
    uint32_t flags = 0;
    ASSERT_NE(vars.find(LOOKUP_AUTO, v, &flags), nullptr);
    EXPECT_EQ(flags, VAR_CONST);  // the alias bit is never taken from a caller

    vars.push_local_scope(10);
    EXPECT_EQ(vars.function_line(), 10);
    EXPECT_EQ(vars.find(LOOKUP_LOCAL, v), nullptr);
    EXPECT_EQ(to_utf8(vars.find(LOOKUP_AUTO, v)->text()), "g");
    // Inside a function this creates a local rather than touching the constant global of the same
    // name, which still reads "g" at the end.
    vars.set(LOOKUP_AUTO, 0, text_value("outer local"), v);
    vars.push_local_scope(10);  // a recursive call: its own locals
    vars.set(LOOKUP_LOCAL, 0, int32_value(1), from_utf8("OTHER"));
    // The alias holds the address of this value, so it has to outlive the scope that the alias is
    // bound in.
    Variant target = text_value("caller's");
    vars.bind_alias(from_utf8("V"), &target, 0, LOOKUP_LOCAL);
    // The automatic lookup finds the alias in the innermost scope and writes through it, leaving
    // the outer local alone.
    vars.set(LOOKUP_AUTO, 0, text_value("through alias"), v);
    EXPECT_EQ(to_utf8(target.text()), "through alias");
    vars.pop_local_scope();
    EXPECT_EQ(to_utf8(target.text()), "through alias");  // an alias does not own its value
    EXPECT_EQ(to_utf8(vars.find(LOOKUP_AUTO, v)->text()), "outer local");
    vars.pop_local_scope();
    EXPECT_FALSE(vars.in_function());
    EXPECT_EQ(to_utf8(vars.find(LOOKUP_AUTO, from_utf8("V"))->text()), "g");
    EXPECT_EQ(vars.find(LOOKUP_AUTO, from_utf8("NEVER_SEEN")), nullptr);
    EXPECT_EQ(vars.symbol_of(from_utf8("NEVER_SEEN")), -1);  // lookups by name intern nothing

    Variant* s = vars.set(LOOKUP_STATIC, 0, int32_value(7), from_utf8("0.S"));
    flags = 0;
    EXPECT_EQ(vars.find(LOOKUP_STATIC, from_utf8("0.S"), &flags), s);
    // The static flag is added by the table, as the call that set the variable passed 0.
    EXPECT_EQ(flags, VAR_STATIC);
}

}  // namespace
}  // namespace wisp
