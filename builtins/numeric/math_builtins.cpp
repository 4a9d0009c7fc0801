// Built-ins of arithmetic beyond the operators: mathematical functions, rounding, remainder,
// random numbers and the high-resolution time stamps.
#include <algorithm>
#include <cmath>

#include "builtins/api.h"
#include "builtins/numeric/numeric_parts.h"
#include "builtins/numeric/random.h"
#include "engine/operators.h"
#include "platform/platform.h"

namespace wisp {

namespace {

// ---- functions of one double, computed in extended precision ----

enum class MathOp { Absolute, ArcCosine, ArcSine, ArcTangent, Cosine, Exponential, NaturalLog, Sine, SquareRoot, Tangent };

// Each enumerator returns the matching <cmath> overload for long double, so the work is done in
// extended precision wherever long double is wider than double. Arguments outside a function's
// domain are not refused: the arc cosine of 2 comes back as nan and the logarithm of 0 as minus
// infinity.
long double apply(MathOp op, long double x) {
    switch (op) {
        case MathOp::Absolute: return std::fabs(x);
        case MathOp::ArcCosine: return std::acos(x);
        case MathOp::ArcSine: return std::asin(x);
        case MathOp::ArcTangent: return std::atan(x);
        case MathOp::Cosine: return std::cos(x);
        case MathOp::Exponential: return std::exp(x);
        case MathOp::NaturalLog: return std::log(x);
        case MathOp::Sine: return std::sin(x);
        case MathOp::SquareRoot: return std::sqrt(x);
        case MathOp::Tangent: return std::tan(x);
    }
    // Reached only by a value that is none of the enumerators.
    return 0;
}

// Op is a template argument, so one body yields a separate function per operation, each with the
// plain signature a BuiltinBinding row takes. args[0] is read without a count check: the caller
// must pass at least one argument.
template <MathOp Op>
int32_t math_function(ScriptRunner&, std::span<Variant> args, Variant& result) {
    // The only rounding to double happens here, after the function has been applied.
    result.set_double(double(apply(Op, args[0].to_double())));
    return kBuiltinDone;
}

// math_floor / math_ceiling: the floor (of -x, negated, for the ceiling) read with to_int64.
template <bool Ceiling>
int32_t math_integer_part(ScriptRunner&, std::span<Variant> args, Variant& result) {
    if (args[0].is(VariantKind::Int32)) {  // whole already, and exact as a double
        result.set_int64(args[0].int32_payload());
        return kBuiltinDone;
    }
    double x = args[0].to_double();
    // For x = 2.3 the ceiling is -floor(-2.3) = -(-3) = 3; for x = -2.3 it is -floor(2.3) = -2.
    double whole = Ceiling ? -std::floor(-x) : std::floor(x);
    result.set_int64(double_to_int64(whole));
    return kBuiltinDone;
}

// Int32 and Int64 only: a Double holding a whole number or a numeric string does not count, so
// math_remainder sends those through fmod.
bool is_integer(const Variant& v) { return v.is(VariantKind::Int32) || v.is(VariantKind::Int64); }

int32_t math_remainder(ScriptRunner&, std::span<Variant> args, Variant& result) {
    const Variant& a = args[0];
    const Variant& b = args[1];
    // The kinds choose the result: two Int32 give Int32, a mix with Int64 gives Int64, and
    // everything else gives Double. Keeping integers away from double matters above 2^53, where a
    // double no longer holds every integer. In the fmod branch the sign follows the dividend: -7.5
    // and 2 give -1.5.
    if (a.is(VariantKind::Int32) && b.is(VariantKind::Int32))
        result.set_int32(integer_remainder(a.int32_payload(), b.int32_payload()));
    else if (is_integer(a) && is_integer(b))
        result.set_int64(integer_remainder(a.to_int64(), b.to_int64()));
    else
        result.set_double(double(std::fmod(static_cast<long double>(a.to_double()), b.to_double())));
    return kBuiltinDone;
}

// Beyond 400 places either way every double rounds to itself or to 0; the limit keeps the
// power of ten finite and non-zero (else 1 to 5000 places would give nan).
constexpr int32_t kRoundDigitsLimit = 400;

// Halves go away from zero; negative digits round to tens, hundreds and so on.
int32_t math_round(ScriptRunner&, std::span<Variant> args, Variant& result) {
    long double x = args[0].to_double();
    int32_t digits = args.size() > 1 ? std::clamp(args[1].to_int32(), -kRoundDigitsLimit, kRoundDigitsLimit) : 0;
    long double f = std::pow(10.0L, static_cast<long double>(digits));
    // Scales, rounds and scales back. 2.5 with 0 digits becomes floor(3.0) = 3, and -2.5 becomes
    // ceil(-3.0) = -3; 1234 with -2 digits is scaled to 12.34, rounded to 12 and returned as 1200.
    long double rounded = (x >= 0 ? std::floor(x * f + 0.5L) : std::ceil(x * f - 0.5L)) / f;
    // The presence of the second argument decides the kind, not its value: an explicit 0 still
    // gives a Double, while its absence gives an Int64.
    if (args.size() > 1) result.set_double(double(rounded));
    else result.set_int64(double_to_int64(double(rounded)));
    return kBuiltinDone;
}

// ---- random numbers ----

// Ranges below this include their maximum.
constexpr int32_t kInclusiveRangeLimit = 0x7FFFFFF;

// Sets the call's error value to 1 and leaves the result alone, so math_random's callers see the 0
// stored there at the start.
int32_t random_failure(ScriptRunner& runner) {
    set_call_error(runner, 1);
    return kBuiltinDone;
}

// math_random(): [0, 1); (max): [0, max); (min, max): [min, max); (min, max, 1): integers.
int32_t math_random(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    RandomGenerator& generator = random_generator();
    // Must come before the checks below, because each refusal returns this 0 along with the error
    // value.
    result.set_int32(0);
    if (args.empty()) {
        result.set_double(generator.next_unit());
        return kBuiltinDone;
    }
    if (args.size() == 1) {
        double max = args[0].to_double();
        if (max <= 0) return random_failure(runner);
        result.set_double(generator.next_unit() * max);
        return kBuiltinDone;
    }
    if (args[0].is_array() || args[1].is_array()) return random_failure(runner);
    // A third argument other than 1 does not select integers; the call goes on to the
    // floating-point range below.
    if (args.size() == 3 && args[2].to_int32() == 1) {
        int32_t min = args[0].to_int32(), max = args[1].to_int32();
        // Subtracting as unsigned avoids signed overflow. From -2000000000 to 2000000000 the
        // difference 4000000000 turns negative as an int32_t, and the range > 0 test then refuses
        // it.
        int32_t range = int32_t(uint32_t(max) - uint32_t(min));
        if (!(min < max && range > 0)) return random_failure(runner);
        // With min 1 and max 6 the range 5 becomes 6, so draw % 6 is 0 to 5 and the result 1 to 6.
        // From the limit up, the maximum itself is not drawn.
        if (range < kInclusiveRangeLimit) ++range;
        uint32_t draw = generator.next_word() >> 1;
        result.set_int32(int32_t(int64_t(min) + int64_t(draw % uint32_t(range))));
        return kBuiltinDone;
    }
    double min = args[0].to_double(), max = args[1].to_double();
    // Written as a negation so that a nan bound is refused along with an empty or reversed range.
    if (!(min < max)) return random_failure(runner);
    result.set_double(min + generator.next_unit() * (max - min));
    return kBuiltinDone;
}

int32_t math_random_seed(ScriptRunner&, std::span<Variant> args, Variant&) {
    // A negative seed wraps to its unsigned form: -1 seeds with 4294967295.
    random_generator().seed(uint32_t(args[0].to_int32()));
    return kBuiltinDone;
}

// ---- time stamps ----

int32_t perf_counter_stamp(ScriptRunner& runner, std::span<Variant>, Variant& result) {
    int64_t count = 0;
    if (!platform::query_performance_counter(count)) {
        result.set_double(0);
        set_call_error(runner, 1);
        return kBuiltinDone;
    }
    // A double holds every integer up to 2^53 exactly, so counts in that span lose nothing for the
    // later subtraction.
    result.set_double(double(count));
    return kBuiltinDone;
}

// Ticks per millisecond, asked once; 0 when the frequency is not available.
double ticks_per_ms() {
    static const double ticks = [] {
        int64_t frequency = 0;
        return platform::query_performance_frequency(frequency) ? double(frequency) / 1000.0 : 0.0;
    }();
    return ticks;
}

// args[0] is an earlier stamp in raw counter ticks. With a frequency of 10000000 there are 10000
// ticks per millisecond, so a difference of 25000 ticks gives 2.5.
int32_t perf_counter_elapsed(ScriptRunner& runner, std::span<Variant> args, Variant& result) {
    double perMs = ticks_per_ms();
    int64_t count = 0;
    if (!platform::query_performance_counter(count)) {
        result.set_double(0);
        set_call_error(runner, 1);
        return kBuiltinDone;
    }
    result.set_double((double(count) - args[0].to_double()) / perMs);
    return kBuiltinDone;
}

}  // namespace

void install_numeric_builtins() {
    install_conversion_builtins();
    install_type_builtins();
    // Static storage keeps the table valid for the whole run, whether install_builtins copies the
    // rows or keeps a reference to them.
    static constexpr BuiltinBinding kBindings[] = {
        {BuiltinRole::math_absolute, math_function<MathOp::Absolute>},
        {BuiltinRole::math_arc_cosine, math_function<MathOp::ArcCosine>},
        {BuiltinRole::math_arc_sine, math_function<MathOp::ArcSine>},
        {BuiltinRole::math_arc_tangent, math_function<MathOp::ArcTangent>},
        {BuiltinRole::math_cosine, math_function<MathOp::Cosine>},
        {BuiltinRole::math_exponential, math_function<MathOp::Exponential>},
        {BuiltinRole::math_natural_log, math_function<MathOp::NaturalLog>},
        {BuiltinRole::math_sine, math_function<MathOp::Sine>},
        {BuiltinRole::math_square_root, math_function<MathOp::SquareRoot>},
        {BuiltinRole::math_tangent, math_function<MathOp::Tangent>},
        {BuiltinRole::math_floor, math_integer_part<false>},
        {BuiltinRole::math_ceiling, math_integer_part<true>},
        {BuiltinRole::math_remainder, math_remainder},
        {BuiltinRole::math_round, math_round},
        {BuiltinRole::math_random, math_random},
        {BuiltinRole::math_random_seed, math_random_seed},
        {BuiltinRole::perf_counter_stamp, perf_counter_stamp},
        {BuiltinRole::perf_counter_elapsed, perf_counter_elapsed},
    };
    install_builtins(BuiltinGroup::numeric, kBindings);
}

}  // namespace wisp
