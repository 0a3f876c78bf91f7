#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "result_format.hpp"
#include "support/to_chars_format.hpp"
#include "visibility.hpp"

namespace {

std::string formatted(double value) {
    char buffer[result_chars_max];
    return std::string(buffer, format_result(value, buffer));
}

struct Row {
    double value;
    const char* printed;
};

void expect_rows(const Row* begin, const Row* end) {
    for (const Row* row = begin; row != end; ++row) {
        EXPECT_EQ(formatted(row->value), row->printed) << std::hexfloat << row->value;
    }
}

TEST(FormatResult, RoundsToTheNearerSixDecimalValue) {
    // clang-format off
    constexpr Row rows[] = {
        {295.0,                    "295.000000"},
        {0.0,                      "0.000000"},
        {0.1,                      "0.100000"},
        {335.51,                   "335.510000"},
        {0x1.950a3d70a3d7p+5,      "50.630000"},   // 50.629999999999995
        {5e-7,                     "0.000000"},    // the double lies just below the halfway point
        {0.0000015,                "0.000002"},
        {2.675,                    "2.675000"},
        {0.9999995,                "1.000000"},
        {9999999.9999999,          "10000000.000000"},
        {0x1.fffffffffffffp52,     "9007199254740991.000000"},   // 2^53 - 1
        {4503599627370495.5,       "4503599627370495.500000"},   // 2^52 - 0.5
        {0x1.fffffffffffffp-1,     "1.000000"},    // the double below 1: a carry
        {4294967295.9999995,       "4294967296.000000"},
    };
    // clang-format on
    expect_rows(std::begin(rows), std::end(rows));
}

TEST(FormatResult, RoundsExactTiesAwayFromZero) {
    // Round-half-even would print an even sixth decimal for each of these.
    // clang-format off
    constexpr Row rows[] = {
        {0x1p-7,                   "0.007813"},    // 0.0078125
        {-0x1p-7,                  "-0.007813"},
        {0.0390625,                "0.039063"},
        {0.5078125,                "0.507813"},
        {1000000.0078125,          "1000000.007813"},
        {63328279370908.9140625,   "63328279370908.914063"},
        {-63328279370908.9140625,  "-63328279370908.914063"},
        {70368744177663.9765625,   "70368744177663.976563"},   // (2^53 - 3) / 128
        {70368744177663.9921875,   "70368744177663.992188"},   // the largest tie
        {0.0234375,                "0.023438"},    // odd sixth decimal: both rules agree
    };
    // clang-format on
    expect_rows(std::begin(rows), std::end(rows));
}

TEST(FormatResult, RoundsTinyValuesToZeroOrOneMillionth) {
    // clang-format off
    constexpr Row rows[] = {
        {DBL_TRUE_MIN,             "0.000000"},
        {DBL_MIN,                  "0.000000"},
        {4.999999999999999e-7,     "0.000000"},
        {5.000000000000001e-7,     "0.000001"},
        {0x1p-20,                  "0.000001"},    // 0.00000095367...
        {0x1p-21,                  "0.000000"},    // 0.00000047683...
    };
    // clang-format on
    expect_rows(std::begin(rows), std::end(rows));
}

TEST(FormatResult, WritesInfinitiesAndNaNsAsPrintfDoes) {
    EXPECT_EQ(formatted(HUGE_VAL), "inf");
    EXPECT_EQ(formatted(-HUGE_VAL), "-inf");
    EXPECT_EQ(formatted(std::nan("")), "nan");
    EXPECT_EQ(formatted(-std::nan("")), "-nan");
}

TEST(FormatResult, KeepsTheMinusOfValuesThatRoundToZero) {
    // clang-format off
    constexpr Row rows[] = {
        {-0.0,                     "-0.000000"},
        {-1e-9,                    "-0.000000"},
        {-0.0000004,               "-0.000000"},
        {-DBL_TRUE_MIN,            "-0.000000"},
        {-0.0000006,               "-0.000001"},
    };
    // clang-format on
    expect_rows(std::begin(rows), std::end(rows));
}

TEST(FormatResult, PrintsEveryIntegerDigitOfLargeValues) {
    // clang-format off
    constexpr Row rows[] = {
        {0x1p46,                   "70368744177664.000000"},
        {0x1p53,                   "9007199254740992.000000"},
        {1e20,                     "100000000000000000000.000000"},
        {-4.6116860184273879e18,   "-4611686018427387904.000000"},
        {18446744073709549568.0,   "18446744073709549568.000000"}, // the double below 2^64
        {0x1p64,                   "18446744073709551616.000000"},
    };
    // clang-format on
    expect_rows(std::begin(rows), std::end(rows));
    EXPECT_EQ(formatted(DBL_MAX).size(), 309 + 7u);
    EXPECT_EQ(formatted(-DBL_MAX).size(), result_chars_max);
}

// The exact decimal expansion, as printf gives it at a precision far beyond
// where any double can come close to a halfway point, rounded by hand: a first
// dropped digit of 5 or more adds one to the magnitude.
std::string reference(double value) {
    char exact[512];
    std::snprintf(exact, sizeof exact, "%.70f", value);
    std::string digits(exact, std::strchr(exact, '.') + 7);
    if (digits.size() < std::strlen(exact) && exact[digits.size()] >= '5') {
        std::size_t i = digits.size();
        while (i-- > 0) {
            if (digits[i] == '.') {
                continue;
            }
            if (digits[i] == '-') {
                break;
            }
            if (digits[i] != '9') {
                ++digits[i];
                return digits;
            }
            digits[i] = '0';
        }
        digits.insert(digits[0] == '-' ? 1 : 0, 1, '1');
    }
    return digits;
}

// Every six-decimal ending, from a value a quarter of a millionth above it,
// far from any halfway point: the decimals are written by multiplications
// whose error must never carry into the next pair.
TEST(FormatResult, WritesEverySixDecimalEnding) {
    for (std::uint32_t millionths = 0; millionths < 1000000; ++millionths) {
        char expected[16];
        std::snprintf(expected, sizeof expected, "7.%06u", static_cast<unsigned>(millionths));
        const double value = 7.0 + (millionths + 0.25) / 1e6;
        ASSERT_EQ(formatted(value), expected) << millionths;
    }
}

std::string through_to_chars(double value) {
    char buffer[result_chars_max + 1];
    return std::string(buffer, to_chars_format(value, buffer, sizeof buffer));
}

TEST(FormatResult, MatchesTheExactReferenceAndToChars) {
    std::mt19937_64 random(20261222);
    std::uniform_int_distribution<std::int64_t> odd_128ths(0, (std::int64_t{1} << 52) - 1);
    std::uniform_int_distribution<std::int32_t> any_int32(INT32_MIN, INT32_MAX);
    std::uniform_int_distribution<std::int32_t> everyday(-1000, 1000);
    std::uniform_int_distribution<int> exponent(-1080, 1023);
    std::uniform_real_distribution<double> unit(1.0, 2.0);

    auto check = [](double value) {
        const std::string printed = formatted(value);
        ASSERT_EQ(printed, reference(value)) << std::hexfloat << value;
        ASSERT_EQ(printed, through_to_chars(value)) << std::hexfloat << value;
    };
    for (int i = 0; i < 20000; ++i) {
        // A tie and its neighbours on either side.
        const double tie = static_cast<double>(2 * odd_128ths(random) + 1) / 128.0;
        for (const double value : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1e300)}) {
            check(value);
            check(-value);
        }
        // The doubles nearest a halfway point that is not one.
        const double near_half = (static_cast<double>(everyday(random)) + 0.5) / 1e6;
        check(near_half);
        check(std::nextafter(near_half, 1.0));
        // Values of every magnitude, and the results of both formulas.
        check(std::ldexp(unit(random), exponent(random)));
        check(detection_distance(any_int32(random), any_int32(random)));
        check(detection_distance(everyday(random), everyday(random)));
        check(camouflage_per_bush(any_int32(random)));
    }
    check(DBL_MAX);
    check(-DBL_MAX);
}

// The everyday path takes 2^-11 <= |value| < 2^43: every exponent it takes,
// and those just outside, with mantissas at both ends and at random, against
// the exact reference.
TEST(FormatResult, AgreesWithTheReferenceOnAndAroundTheEverydayPath) {
    std::mt19937_64 random(20261224);
    for (int exponent = -66; exponent <= -7; ++exponent) {
        const std::uint64_t lowest = std::uint64_t{1} << 52;
        const std::uint64_t highest = (std::uint64_t{1} << 53) - 1;
        std::vector<std::uint64_t> mantissas = {lowest, lowest + 1, highest - 1, highest};
        for (int i = 0; i < 2000; ++i) {
            mantissas.push_back(lowest | (random() & (lowest - 1)));
        }
        for (const std::uint64_t mantissa : mantissas) {
            const double value = std::ldexp(static_cast<double>(mantissa), exponent);
            ASSERT_EQ(formatted(value), reference(value)) << std::hexfloat << value;
            ASSERT_EQ(formatted(-value), reference(-value)) << std::hexfloat << -value;
        }
    }
}

std::string halves_formatted(std::int64_t halves) {
    char buffer[result_chars_max];
    const Halves parts = {halves < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(halves)
                                     : static_cast<std::uint64_t>(halves),
                          halves < 0};
    return std::string(buffer, format_halves(parts, buffer));
}

// Item 2's results, printed from twice their value, read as format_result
// reads the value itself: every count of halves near zero, and any of the
// range that 32-bit sights give, and beyond it to 2^53.
TEST(FormatHalves, WritesWhatFormatResultWritesForHalfTheCount) {
    std::vector<std::int64_t> counts;
    for (std::int64_t halves = -5000; halves <= 5000; ++halves) {
        counts.push_back(halves);
    }
    std::mt19937_64 random(20261224);
    std::uniform_int_distribution<std::int64_t> any_sight(std::int64_t{INT32_MIN} - 50,
                                                          std::int64_t{INT32_MAX} - 50);
    for (int i = 0; i < 100000; ++i) {
        counts.push_back(any_sight(random));
    }
    const std::int64_t largest = (std::int64_t{1} << 53) - 1;
    for (const std::int64_t halves :
         {largest, -largest, largest - 1, std::int64_t{1999}, std::int64_t{2000},
          std::int64_t{2001}, std::int64_t{-2001}}) {
        counts.push_back(halves);
    }
    for (const std::int64_t halves : counts) {
        ASSERT_EQ(halves_formatted(halves), formatted(static_cast<double>(halves) / 2)) << halves;
    }
}

std::string halves_first(double value) {
    char buffer[result_chars_max];
    return std::string(buffer, format_result_halves_first(value, buffer));
}

// The quick digits' premise, checked on the value at hand: a whole number of
// halves, not zero, below 2^53 of them. Every other value, whatever formula
// made it, goes to the general digits, and either way the text is
// format_result's.
TEST(FormatResultHalvesFirst, TakesTheHalvesOnlyForAWholeNonzeroNumberOfThem) {
    struct Premise {
        double value;
        bool taken;
        std::int64_t halves;
    };
    const std::int64_t most = (std::int64_t{1} << 53) - 1;
    // clang-format off
    const Premise rows[] = {
        {175.0,                     true,  350},
        {0.5,                       true,  1},
        {-0.5,                      true,  -1},
        {-5.0,                      true,  -10},
        {0x1p52 - 0.5,              true,  most},
        {-(0x1p52 - 0.5),           true,  -most},
        {0x1p52,                    false, 0},   // 2^53 halves
        {-0x1p52,                   false, 0},
        {179.51,                    false, 0},   // a hundredth
        {0.25,                      false, 0},
        {0x1p-1074,                 false, 0},   // the least subnormal
        {0.0,                       false, 0},
        {-0.0,                      false, 0},   // keeps its sign
        {DBL_MAX,                   false, 0},   // twice it overflows
        {INFINITY,                  false, 0},
        {-INFINITY,                 false, 0},
        {NAN,                       false, 0},
    };
    // clang-format on
    for (const Premise& row : rows) {
        Halves halves{};
        EXPECT_EQ(as_whole_halves(row.value, halves), row.taken) << std::hexfloat << row.value;
        if (row.taken) {
            const std::int64_t count = static_cast<std::int64_t>(halves.count);
            EXPECT_EQ(halves.negative ? -count : count, row.halves) << std::hexfloat << row.value;
        }
        EXPECT_EQ(halves_first(row.value), formatted(row.value)) << std::hexfloat << row.value;
    }
}

// Over values around whole halves, and quarters, hundredths and random
// doubles between them, the two formatters write the same text.
TEST(FormatResultHalvesFirst, WritesWhatFormatResultWritesForAnyDouble) {
    std::mt19937_64 random(20270104);
    std::uniform_int_distribution<std::int64_t> any_halves(-(std::int64_t{1} << 53),
                                                           std::int64_t{1} << 53);
    std::uniform_int_distribution<std::uint64_t> any_bits;
    for (int i = 0; i < 100000; ++i) {
        const double half = static_cast<double>(any_halves(random) >> (i % 50)) / 2;
        const double others[] = {half,
                                 std::nextafter(half, INFINITY),
                                 std::nextafter(half, -INFINITY),
                                 half / 2,
                                 half / 100,
                                 std::bit_cast<double>(any_bits(random))};
        for (const double value : others) {
            ASSERT_EQ(halves_first(value), formatted(value)) << std::hexfloat << value;
        }
    }
}

} // namespace
