/*
 * Holds detection_distance and camouflage_per_bush to the exact reference, both as doubles and,
 * for the distance, as printed digits. Because a different order or precision of evaluation
 * changes few results, two searches first use the reference alone to find inputs where it matters,
 * and the tests then call the real function on those. The reference's own alternative evaluations
 * are checked in turn against the machine's arithmetic.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "result_format.hpp"
#include "support/exact_reference.hpp"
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
        // EXPECT_EQ compares doubles exactly, with no tolerance, so a difference in the last bit
        // fails.
        EXPECT_EQ(detection_distance(c.sight, c.camouflage), exact_distance(c.sight, c.camouflage))
            << "sight " << c.sight << ", camouflage " << c.camouflage;
    }
}

// The distance is the sight less the share times the sight's excess over the floor. A share of 0
// takes nothing away and leaves the sight; a share of 1 takes away the whole excess and leaves the
// floor.
TEST(DetectionDistance, GivesTheSightWithoutCamouflageAndTheFloorWithAWholeShare) {
    // The divisor as a camouflage is a share of exactly 1, where it is a whole number.
    const auto whole_share = static_cast<std::int32_t>(expected::camouflage_divisor);
    // The cast drops any fraction, so a divisor that is not whole stops the test here instead of
    // giving a share that is not quite 1.
    ASSERT_EQ(whole_share, expected::camouflage_divisor)
        << "choose a new case: the camouflage divisor is no whole number";
    for (const std::int32_t sight : {int32_min + 100, -7, 0, 51, 400, 123456789, int32_max}) {
        EXPECT_EQ(detection_distance(sight, 0), sight) << "sight " << sight;
        EXPECT_EQ(detection_distance(sight, whole_share), expected::distance_sight_floor)
            << "sight " << sight;
    }
}

// The orders and formats of evaluation that the build must keep out, by name.
struct Alternative {
    exact::Evaluation how;
    const char* name;
};
// The fused form does not round the product before subtracting, the extended one keeps the steps
// in a wider format and rounds to double at the end, and the last multiplies by the camouflage
// before dividing by the divisor.
constexpr Alternative alternatives[] = {
    {exact::Evaluation::fused, "a fused multiply-add"},
    {exact::Evaluation::extended, "the x87's extended intermediates"},
    {exact::Evaluation::multiplied_first, "multiplying first"},
};

// Returns the first everyday pair, row by row, whose double `how` changes.
std::optional<Inputs> first_returning_another_double(exact::Evaluation how) {
    // At the floor itself the excess is 0, and with no camouflage the share is 0, so no order of
    // evaluation could differ there; both loops start one above.
    for (std::int32_t sight = expected::distance_sight_floor + 1;
         sight <= expected::distance_sight_floor + 1000; ++sight) {
        for (std::int32_t camouflage = 1; camouflage <= 100; ++camouflage) {
            // Both sides come from the reference, so the case found does not depend on how the
            // tested function was built.
            if (exact_distance(sight, camouflage) != exact_distance(sight, camouflage, how)) {
                return Inputs{sight, camouflage};
            }
        }
    }
    return std::nullopt;
}

// Returns the first of a fixed series of large pairs whose printed digits
// `how` changes.
std::optional<Inputs> first_printing_other_digits(exact::Evaluation how) {
    // A fixed start makes each run, and each alternative, see the same pairs.
    std::uint64_t state = 0x5167'4c61'6c63;
    const auto next = [&state](std::int32_t low, std::int32_t high) {
        state = state * 6364136223846793005u + 1442695040888963407u; // Knuth's MMIX LCG
        // The shift keeps the top 31 bits, since the low bits of such a generator repeat after
        // short periods. The remainder leaves `high` out: from 100000 to 10000000 the largest
        // value is 9999999.
        return low +
               static_cast<std::int32_t>((state >> 33) % static_cast<std::uint64_t>(high - low));
    };
    for (int tries = 0; tries < 100000; ++tries) {
        // Braces evaluate from left to right, so the sight is drawn first whatever the compiler.
        const Inputs c = {next(100000, 10000000), next(100000, 10000000)};
        // Most last-bit differences vanish in six decimals, hence the large pairs. With a divisor
        // of 100, a result near 10^12 lies among doubles 2^-13, about 0.00012, apart, so one bit
        // reaches the printed digits.
        if (exact::distance_string(c.sight, c.camouflage) !=
            exact::distance_string(c.sight, c.camouflage, how)) {
            return c;
        }
    }
    return std::nullopt;
}

TEST(DetectionDistance, ReturnsEachStepRoundedInItsOrderWhereOtherOrdersDiffer) {
    for (const Alternative& alternative : alternatives) {
        const std::optional<Inputs> found = first_returning_another_double(alternative.how);
        // A search that finds nothing must fail: otherwise a changed constant could leave the test
        // passing with nothing checked. It also guards the uses of `found` below.
        ASSERT_TRUE(found) << "choose a new case: no everyday pair returns another double under "
                           << alternative.name << "; widen first_returning_another_double";
        EXPECT_EQ(detection_distance(found->sight, found->camouflage),
                  exact_distance(found->sight, found->camouflage))
            << "sight " << found->sight << ", camouflage " << found->camouflage << ", where "
            << alternative.name << " would give "
            << exact_distance(found->sight, found->camouflage, alternative.how);
    }
}

TEST(DetectionDistance, PrintsTheDigitsOfEachStepInItsOrderWhereOtherOrdersDiffer) {
    for (const Alternative& alternative : alternatives) {
        const std::optional<Inputs> found = first_printing_other_digits(alternative.how);
        ASSERT_TRUE(found) << "choose a new case: no pair of the series prints other digits under "
                           << alternative.name << "; widen first_printing_other_digits";
        // This covers formatting as well, since the digits pass through format_result before they
        // are compared with the reference's string.
        EXPECT_EQ(printed(detection_distance(found->sight, found->camouflage)),
                  exact::distance_string(found->sight, found->camouflage))
            << "sight " << found->sight << ", camouflage " << found->camouflage << ", where "
            << alternative.name << " would print "
            << exact::distance_string(found->sight, found->camouflage, alternative.how);
    }
}

// mingw-w64's fma is no oracle: it is not rounded once (its bug 848).
#ifdef __MINGW32__
constexpr bool machine_fma_rounds_once = false;
#else
constexpr bool machine_fma_rounds_once = true;
#endif

TEST(ExactReference, EvaluatesTheOtherOrdersAsTheMachineDoes) {
    // Each alternative against the machine's own: a fused multiply-add by
    // std::fma where that rounds once, multiplying first in doubles, and the
    // extended format where long double is the x87's.
    std::uint64_t state = 0x7369'6768'74;
    // The upper 32 bits of the state, taken as a signed number, reach the whole range of inputs,
    // negative ones included.
    const auto any = [&state] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::int32_t>(state >> 32);
    };
    for (int i = 0; i < 20000; ++i) {
        // The remainders by 2 and 3 pair full-range and small values in all four ways within six
        // rounds; the small ones keep their sign.
        const std::int32_t sight = i % 2 == 0 ? any() : any() % 100000;
        const std::int32_t camouflage = i % 3 == 0 ? any() : any() % 1000;
        // Subtracted in 64 bits, because with a floor above zero a sight near int32_min would
        // overflow 32 bits.
        const auto above =
            static_cast<double>(std::int64_t{sight} - expected::distance_sight_floor);
        const double share = camouflage / expected::camouflage_divisor;
        if constexpr (machine_fma_rounds_once) {
            // The share is already rounded to a double; fma then rounds only once, after the
            // subtraction.
            EXPECT_EQ(exact_distance(sight, camouflage, exact::Evaluation::fused),
                      std::fma(-share, above, sight))
                << sight << ", " << camouflage;
        }
        EXPECT_EQ(exact_distance(sight, camouflage, exact::Evaluation::multiplied_first),
                  sight - camouflage * above / expected::camouflage_divisor)
            << sight << ", " << camouflage;
        if constexpr (std::numeric_limits<long double>::digits == 64) { // the x87's format
            const long double wide_share =
                static_cast<long double>(camouflage) / expected::camouflage_divisor;
            // The share, product and difference all stay in the 64-bit mantissa, and only the cast
            // in the comparison rounds to double.
            const auto wide = static_cast<long double>(sight) - wide_share * above;
            EXPECT_EQ(exact_distance(sight, camouflage, exact::Evaluation::extended),
                      static_cast<double>(wide))
                << sight << ", " << camouflage;
        }
    }
}

constexpr std::int32_t bush_sights[] = {400, 51, 50, 40, 0, int32_min, int32_min + 49, int32_max};

TEST(CamouflagePerBush, ReturnsTheExactReferencesDouble) {
    for (const std::int32_t sight : bush_sights) {
        EXPECT_EQ(camouflage_per_bush(sight), as_double(exact::bush(sight))) << "sight " << sight;
    }
    // At the floor no sight is left to share out, so the result is zero.
    EXPECT_EQ(camouflage_per_bush(expected::bush_sight_floor), 0.0);
}

// Twice the factor must be whole: -1.5 is -3 halves and passes, 0.6 is 1.2 halves and does not.
// Size counts too: 2^19 is accepted, but 2^20 is refused although it is whole.
TEST(CamouflagePerBush, TakesItsDigitsFromHalvesOnlyForAWholeNumberOfHalves) {
    struct Factor {
        double factor;
        bool whole_halves;
    };
    constexpr Factor factors[] = {
        {0.5, true},  {1.0, true},   {3.0, true},     {-1.5, true},     {0x1p19, true},
        {0.6, false}, {0.25, false}, {0x1p20, false}, {-0x1p20, false}, {0x1p40, false},
    };
    for (const Factor& f : factors) {
        EXPECT_EQ(is_whole_halves(f.factor), f.whole_halves) << "factor " << f.factor;
    }
}

} // namespace
