#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "result_format.hpp"
#include "visibility.hpp"

namespace {

constexpr std::int32_t int32_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t int32_max = std::numeric_limits<std::int32_t>::max();

struct Distance_case {
    std::int32_t sight;
    std::int32_t camouflage;
    double distance;
};

// Every expected value is the exact double, written so that it reads exactly.
// clang-format off
constexpr Distance_case distance_cases[] = {
    //  sight        camouflage   distance
    {   400,         30,          295.0},
    {   300,         0,           300.0},
    {   300,         100,         50.0},
    {   50,          77,          50.0},
    {   10,          50,          30.0},
    {   0,           0,           0.0},
    {   400,         150,         -125.0},
    {   400,         -20,         470.0},
    {   357,         7,           335.51},
    {   445,         23,          354.15},
    // Dividing first, then rounding the product: 50.629999999999995, the
    // double just below 50.63; other orders or a fused multiply-add give 50.63.
    {   59,          93,          0x1.950a3d70a3d7p+5},
    // sight - 50 does not wrap for the smallest sights.
    {   int32_min,   100,         50.0},
    {   int32_min,   0,           -2147483648.0},
    {   int32_min,   1,           -2126008811.02},
    {   int32_max,   100,         50.0},
};
// clang-format on

TEST(DetectionDistance, ReturnsTheExactDouble) {
    for (const Distance_case& c : distance_cases) {
        EXPECT_EQ(detection_distance(c.sight, c.camouflage), c.distance)
            << "sight " << c.sight << ", camouflage " << c.camouflage;
    }
}

TEST(DetectionDistance, Sight59Camouflage93GivesTheDoubleBelow5063) {
    const double distance = detection_distance(59, 93);
    EXPECT_LT(distance, 50.63);
    EXPECT_EQ(std::nextafter(distance, 100.0), 50.63);
}

TEST(DetectionDistance, PrintsWithTheDigitsOfStrictBinary64) {
    // Multiplying first prints ...370001, a fused multiply-add or x87
    // intermediates print ...370000.
    char digits[result_chars_max];
    const double distance = detection_distance(981391, 875357);
    EXPECT_EQ(std::string(digits, format_result(distance, digits)), "-8589255746.369999");
}

struct Bush_case {
    std::int32_t sight;
    double camouflage;
};

// clang-format off
constexpr Bush_case bush_cases[] = {
    //  sight        camouflage per bush
    {   400,         175.0},
    {   51,          0.5},
    {   50,          0.0},
    {   40,          -5.0},
    {   0,           -25.0},
    {   int32_min,   -1073741849.0},
    {   int32_min + 49, -1073741824.5},
    {   int32_max,   1073741798.5},
};
// clang-format on

TEST(CamouflagePerBush, ReturnsHalfTheSightAboveFifty) {
    for (const Bush_case& c : bush_cases) {
        EXPECT_EQ(camouflage_per_bush(c.sight), c.camouflage) << "sight " << c.sight;
    }
}

} // namespace
