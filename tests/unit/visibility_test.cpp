#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "result_format.hpp"
#include "support/exact_reference.hpp"
#include "support/exactly.hpp"
#include "support/program_items.hpp"
#include "support/texts.hpp"
#include "visibility.hpp"

namespace {

constexpr std::int32_t int32_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t int32_max = std::numeric_limits<std::int32_t>::max();

// The exact reference's value as a double, which holds it exactly.
double as_double(exact::Rounded value) {
    const double magnitude = std::ldexp(static_cast<double>(value.mantissa), value.exponent);
    // The sign is kept apart from the magnitude, so a negative zero comes out as -0.0, which
    // EXPECT_EQ takes as equal to 0.0.
    return value.negative ? -magnitude : magnitude;
}

// Without `how` this is the strict evaluation, the one the tested function must match; the
// searches pass another to see what it would change.
double exact_distance(std::int32_t sight, std::int32_t camouflage,
                      exact::Evaluation how = exact::Evaluation::strict) {
    return as_double(exact::distance(sight, camouflage, how));
}

std::string printed(double value) {
    char digits[result_chars_max];
    // What format_result returns tells the string where the digits end, so the buffer needs no
    // terminating zero.
    return {digits, format_result(value, digits)};
}

struct Inputs {
    std::int32_t sight;
    std::int32_t camouflage;
};

// Everyday pairs, the smallest and largest sights, and a few whose digits
// need every step in its order (59, 93 gives the double just below 50.63
// today). The expected values are the exact reference's.
// clang-format off
constexpr Inputs distance_cases[] = {
    //  sight        camouflage
    {   400,         30},
    {   300,         0},
    {   300,         100},
    {   50,          77},
    {   10,          50},
    {   0,           0},
    {   400,         150},
    {   400,         -20},
    {   357,         7},
    {   445,         23},
    {   59,          93},
    {   981391,      875357},
    {   -15749779,   402088779},
    {   int32_min,   100},
    {   int32_min,   0},
    {   int32_min,   1},
    {   int32_max,   100},
    {   int32_max,   int32_min},
    {   int32_min,   int32_max},
};
// clang-format on

TEST(DetectionDistance, ReturnsTheExactReferencesDouble) {
    for (const Inputs& c : distance_cases) {
        EXPECT_EQ(Exactly{detection_distance(c.sight, c.camouflage)},
                  Exactly{exact_distance(c.sight, c.camouflage)})
            << "sight " << c.sight << ", camouflage " << c.camouflage;
    }
}

TEST(DetectionDistance, ReturnsTheExactReferencesDoubleAtTheCamouflagesEdges) {
    // No camouflage, a whole share (the divisor as a camouflage, rounded)
    // and a step past each, for sights across the range: what the formula
    // gives there is the tests' model's to say, whatever its shape.
    const auto whole_share = static_cast<std::int32_t>(std::lround(expected::camouflage_divisor));
    for (const std::int32_t camouflage : {0, -1, whole_share, whole_share + 1}) {
        for (const std::int32_t sight : {int32_min + 100, -7, 0, 51, 400, 123456789, int32_max}) {
            EXPECT_EQ(Exactly{detection_distance(sight, camouflage)},
                      Exactly{exact_distance(sight, camouflage)})
                << "sight " << sight << ", camouflage " << camouflage;
        }
    }
}

using Case = std::array<std::int32_t, expected::inputs_max>;

// Built by appending alone: GCC 12 warns of a -Wrestrict overlap, wrongly, in
// a literal + std::string.
std::string shown(const expected::Item& item, const Case& inputs) {
    std::string text = "item ";
    text += std::to_string(item.number);
    text += " on";
    for (std::size_t i = 0; i < item.prompt_count; ++i) {
        text += ' ';
        text += std::to_string(inputs[i]);
    }
    return text;
}

const char* name_of(exact::Evaluation how) {
    return expected::evaluation_names[static_cast<int>(how)];
}

const char* impossible(const char* property, int item, exact::Evaluation how) {
    return exact::impossible(property, item, static_cast<int>(how));
}

bool same(exact::Rounded a, exact::Rounded b) {
    return a.negative == b.negative && a.mantissa == b.mantissa && a.exponent == b.exponent;
}

// Returns the first everyday case, row by row, whose double `how` changes:
// the first number from the distance's floor to a thousand above it, each
// other from 1 to the camouflage's divisor.
std::optional<Case> first_returning_another_double(const expected::Item& item,
                                                   exact::Evaluation how) {
    const std::int32_t first_low = expected::distance_sight_floor + 1;
    const auto other_high = static_cast<std::int32_t>(expected::camouflage_divisor);
    Case c{};
    c.fill(1);
    c[0] = first_low;
    for (;;) {
        if (!same(exact::result(item.number, c.data()),
                  exact::result(item.number, c.data(), how))) {
            return c;
        }
        std::size_t i = item.prompt_count - 1; // the next case, the last number first
        while (i > 0 && c[i] == other_high) c[i--] = 1;
        if (i > 0) {
            ++c[i];
        } else if (++c[0] > first_low + 1000) {
            return std::nullopt;
        }
    }
}

// Returns the first of a fixed series of large cases whose printed digits
// `how` changes.
std::optional<Case> first_printing_other_digits(const expected::Item& item, exact::Evaluation how) {
    std::uint64_t state = 0x5167'4c61'6c63;
    const auto next = [&state](std::int32_t low, std::int32_t high) {
        state = state * 6364136223846793005u + 1442695040888963407u; // Knuth's MMIX LCG
        return low +
               static_cast<std::int32_t>((state >> 33) % static_cast<std::uint64_t>(high - low));
    };
    for (int tries = 0; tries < 100000; ++tries) {
        Case c{};
        for (std::int32_t& input : c) input = next(100000, 10000000);
        if (exact::result_string(item.number, c.data()) !=
            exact::result_string(item.number, c.data(), how)) {
            return c;
        }
    }
    return std::nullopt;
}

constexpr auto forbidden = [] {
    std::array<exact::Evaluation, expected::evaluation_count - 1> all{};
    for (std::size_t i = 1; i <= all.size(); ++i) all[i - 1] = static_cast<exact::Evaluation>(i);
    return all;
}();

// For each evaluation that the build must keep out, the first case of each
// item that `search` finds where `property` (another double, other digits)
// holds, each checked with `check`: some item must have one, unless the
// tests' model says why every item cannot; and none where it says one cannot.
template <typename Search, typename Check>
void expect_told_apart(const char* property, Search search, Check check, const char* widen) {
    for (const exact::Evaluation how : forbidden) {
        bool told = false;
        std::string untold;
        for (const expected::Item& item : expected::items_utf8) {
            const std::optional<Case> found = search(item, how);
            const char* const reason = impossible(property, item.number, how);
            if (found) {
                told = true;
                EXPECT_EQ(reason, nullptr)
                    << "the tests' model says that " << name_of(how) << " gives no " << property
                    << " of item " << item.number << " (" << reason << "), yet it does for "
                    << shown(item, *found)
                    << ": mend or remove that reason in IMPOSSIBLE in tests/support/texts.py";
                check(item, *found, how);
            } else if (reason == nullptr) {
                untold += ' ';
                untold += std::to_string(item.number);
            } else {
                std::string key = property;
                key += " of item ";
                key += std::to_string(item.number);
                key += " under ";
                key += name_of(how);
                std::string value = "impossible: ";
                value += reason;
                testing::Test::RecordProperty(key, value);
            }
        }
        EXPECT_TRUE(told || untold.empty())
            << "choose a new case: no case of items" << untold << " gives another " << property
            << " under " << name_of(how) << "; widen " << widen
            << ", or, where a formula cannot, say why in IMPOSSIBLE in tests/support/texts.py";
    }
}

TEST(Formulas, ReturnEachStepRoundedInItsOrderWhereOtherEvaluationsDiffer) {
    expect_told_apart(
        "double", first_returning_another_double,
        [](const expected::Item& item, const Case& c, exact::Evaluation how) {
            EXPECT_EQ(Exactly{expected::program_result(item.number, c.data())},
                      Exactly{as_double(exact::result(item.number, c.data()))})
                << shown(item, c) << ", where " << name_of(how) << " would give "
                << testing::PrintToString(
                       Exactly{as_double(exact::result(item.number, c.data(), how))});
        },
        "first_returning_another_double");
}

TEST(Formulas, PrintTheDigitsOfEachStepInItsOrderWhereOtherEvaluationsDiffer) {
    expect_told_apart(
        "digits", first_printing_other_digits,
        [](const expected::Item& item, const Case& c, exact::Evaluation how) {
            EXPECT_EQ(printed(expected::program_result(item.number, c.data())),
                      exact::result_string(item.number, c.data()))
                << shown(item, c) << ", where " << name_of(how) << " would print "
                << exact::result_string(item.number, c.data(), how);
        },
        "first_printing_other_digits");
}

// mingw-w64's fma is no oracle: it is not rounded once (its bug 848).
#ifdef __MINGW32__
constexpr bool machine_fma_rounds_once = false;
#else
constexpr bool machine_fma_rounds_once = true;
#endif
constexpr bool machine_has_extended = std::numeric_limits<long double>::digits == 64; // the x87's

// Returns `plan` on `inputs` as the machine evaluates it: binary64 steps in
// doubles, extended ones in long double where that is the x87's format, and
// a product kept exact fused into the sum that takes it by std::fma where
// that rounds once; nullopt where the machine has no such evaluation.
std::optional<double> machine_result(const expected::Plan& plan, const std::int32_t* inputs) {
    long double made[expected::steps_max] = {};
    const expected::Step* kept[expected::steps_max] = {};
    const auto value_of = [&](const expected::Operand& operand) -> long double {
        switch (operand.kind) {
        case expected::Operand::input: return inputs[operand.index];
        case expected::Operand::step: return made[operand.index];
        case expected::Operand::constant: break;
        }
        const long double magnitude =
            std::ldexp(static_cast<long double>(operand.mantissa), operand.exponent);
        return operand.negative ? -magnitude : magnitude;
    };
    for (int i = 0; i < plan.step_count; ++i) {
        const expected::Step& step = plan.steps[i];
        const long double left = value_of(step.left), right = value_of(step.right);
        if (step.bits == 0) { // a product, fused into the step that takes it
            kept[i] = &step;
            continue;
        }
        const expected::Operand& fused_operand =
            step.right.kind == expected::Operand::step && kept[step.right.index] != nullptr
                ? step.right
                : step.left;
        if (fused_operand.kind == expected::Operand::step && kept[fused_operand.index] != nullptr) {
            if (!machine_fma_rounds_once || step.bits != exact::binary64_bits) return std::nullopt;
            const expected::Step& product = *kept[fused_operand.index];
            const auto a = static_cast<double>(value_of(product.left));
            const auto b = static_cast<double>(value_of(product.right));
            const bool right_fused = &fused_operand == &step.right;
            const auto other = static_cast<double>(right_fused ? left : right);
            if (step.operation == expected::Operation::add) {
                made[i] = std::fma(a, b, other);
            } else if (right_fused) {
                made[i] = std::fma(-a, b, other);
            } else {
                made[i] = std::fma(a, b, -other);
            }
            continue;
        }
        const auto in_double = [&](auto operation) -> long double {
            if (step.bits == exact::binary64_bits) {
                return operation(static_cast<double>(left), static_cast<double>(right));
            }
            return operation(left, right);
        };
        if (step.bits != exact::binary64_bits && !machine_has_extended) return std::nullopt;
        switch (step.operation) {
        case expected::Operation::add:
            made[i] = in_double([](auto a, auto b) { return a + b; });
            break;
        case expected::Operation::subtract:
            made[i] = in_double([](auto a, auto b) { return a - b; });
            break;
        case expected::Operation::multiply:
            made[i] = in_double([](auto a, auto b) { return a * b; });
            break;
        case expected::Operation::divide:
            made[i] = in_double([](auto a, auto b) { return a / b; });
            break;
        case expected::Operation::min:
            made[i] = in_double([](auto a, auto b) { return b < a ? b : a; });
            break;
        case expected::Operation::max:
            made[i] = in_double([](auto a, auto b) { return a < b ? b : a; });
            break;
        }
    }
    return static_cast<double>(made[plan.step_count - 1]);
}

TEST(ExactReference, EvaluatesEveryPlanAsTheMachineDoes) {
    // Each plan against the machine's own arithmetic, on large and everyday
    // inputs: the program's order, and every evaluation the machine has.
    std::uint64_t state = 0x7369'6768'74;
    const auto any = [&state] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::int32_t>(state >> 32);
    };
    int compared = 0;
    for (const expected::Plan& plan : expected::plans) {
        for (int i = 0; i < 20000; ++i) {
            Case c{};
            for (std::size_t k = 0; k < static_cast<std::size_t>(plan.input_count); ++k) {
                c[k] = (static_cast<std::size_t>(i) + k) % 3 == 0
                           ? any()
                           : any() % (k == 0 ? 100000 : 1000);
            }
            const std::optional<double> machine = machine_result(plan, c.data());
            if (!machine) break;
            ++compared;
            EXPECT_EQ(Exactly{as_double(exact::result(plan, c.data()))}, Exactly{*machine})
                << name_of(plan.evaluation) << ", item " << plan.item << ", " << c[0] << ", "
                << c[1];
        }
    }
    EXPECT_GT(compared, 0);
}

TEST(ExactReference, TakesEveryOperationAsTheMachineDoes) {
    // A plan of every operation the tests' model writes steps with, the
    // clamps among them, whatever today's formulas use: (clamp(a, 0, 100) +
    // b) * 0.3, less b / 10, each step in binary64.
    using expected::Operand;
    using expected::Operation;
    constexpr Operand a = {Operand::input, 0, false, 0, 0};
    constexpr Operand b = {Operand::input, 1, false, 0, 0};
    constexpr Operand zero = {Operand::constant, 0, false, 0, 0};
    constexpr Operand hundred = {Operand::constant, 0, false, 25, 2};
    constexpr Operand ten = {Operand::constant, 0, false, 5, 1};
    constexpr Operand three_tenths = {Operand::constant, 0, false, 5404319552844595, -54};
    const auto step = [](int index) { return Operand{Operand::step, index, false, 0, 0}; };
    const expected::Plan plan = {0,
                                 exact::Evaluation::strict,
                                 2,
                                 6,
                                 {{Operation::max, a, zero, 53},
                                  {Operation::min, step(0), hundred, 53},
                                  {Operation::add, step(1), b, 53},
                                  {Operation::multiply, step(2), three_tenths, 53},
                                  {Operation::divide, b, ten, 53},
                                  {Operation::subtract, step(3), step(4), 53}}};
    ASSERT_EQ(std::ldexp(5404319552844595.0, -54), 0.3);
    for (const std::int32_t first : {int32_min, -5, 0, 37, 100, 101, int32_max}) {
        for (const std::int32_t second : {int32_min, -999, 0, 7, 123456789, int32_max}) {
            const std::int32_t inputs[] = {first, second};
            const double clamped = first < 0 ? 0.0 : first > 100 ? 100.0 : first;
            EXPECT_EQ(Exactly{as_double(exact::result(plan, inputs))},
                      Exactly{(clamped + second) * 0.3 - second / 10.0})
                << first << ", " << second;
        }
    }
}

TEST(ExactReference, SignsEachZeroAsBinary64Does) {
    // A formula's zero prints "-0.000000" where binary64 makes it -0.0: a
    // product or quotient of opposite signs, a sum of two -0.0, and -0.0 less
    // +0.0; a difference of equals is +0.0. Each plan below ends at one step
    // of a chain on a zero input, against the machine's own steps.
    using expected::Operand;
    using expected::Operation;
    constexpr Operand a = {Operand::input, 0, false, 0, 0};
    constexpr Operand minus_half = {Operand::constant, 0, true, 1, -1};
    constexpr Operand minus_four = {Operand::constant, 0, true, 1, 2};
    const auto step = [](int index) { return Operand{Operand::step, index, false, 0, 0}; };
    const expected::Step chain[] = {
        {Operation::multiply, a, minus_half, 53},     // 0 * -0.5 = -0
        {Operation::add, step(0), step(0), 53},       // -0 + -0 = -0
        {Operation::subtract, step(0), step(0), 53},  // -0 - -0 = +0
        {Operation::divide, step(1), minus_four, 53}, // -0 / -4 = +0
        {Operation::subtract, step(0), a, 53},        // -0 - +0 = -0
        {Operation::divide, a, minus_four, 53},       // +0 / -4 = -0
        {Operation::add, step(0), a, 53},             // -0 + +0 = +0
    };
    const double zero = 0.0;
    const double steps[] = {zero * -0.5, -0.0 + -0.0, -0.0 - -0.0, -0.0 / -4.0,
                            -0.0 - zero, zero / -4.0, -0.0 + zero};
    for (std::size_t end = 1; end <= std::size(chain); ++end) {
        expected::Plan plan = {0, exact::Evaluation::strict, 1, static_cast<int>(end), {}};
        std::copy(chain, chain + end, plan.steps);
        const std::int32_t inputs[] = {0};
        EXPECT_EQ(Exactly{as_double(exact::result(plan, inputs))}, Exactly{steps[end - 1]})
            << "the chain's step " << end - 1;
    }
    // Two equal values of opposite signs cancel to +0, whatever their sign:
    // -3.5 - -3.5 and -3.5 + 3.5.
    const std::int32_t seven[] = {7};
    const double minus = 7 * -0.5;
    const Operand plus_three_and_a_half = {Operand::constant, 0, false, 7, -1};
    for (const expected::Step& last :
         {expected::Step{Operation::subtract, step(0), step(0), 53},
          expected::Step{Operation::add, step(0), plus_three_and_a_half, 53}}) {
        const expected::Plan plan = {
            0, exact::Evaluation::strict, 1, 2, {{Operation::multiply, a, minus_half, 53}, last}};
        const double machine = last.operation == Operation::subtract ? minus - minus : minus + 3.5;
        EXPECT_EQ(Exactly{as_double(exact::result(plan, seven))}, Exactly{machine});
    }
}

constexpr std::int32_t bush_sights[] = {400, 51, 50, 40, 0, int32_min, int32_min + 49, int32_max};

TEST(CamouflagePerBush, ReturnsTheExactReferencesDouble) {
    for (const std::int32_t sight : bush_sights) {
        EXPECT_EQ(Exactly{camouflage_per_bush(sight)}, Exactly{as_double(exact::bush(sight))})
            << "sight " << sight;
    }
}

} // namespace
