// Checks the printed results of both formulas against an exact reference that
// uses no floating point: each binary64 operation is modelled on integers and
// rounded to nearest, ties to even, and the result's exact value is rounded to
// six decimals, ties away from zero, by hand.
//
//   differential_test [cases]      (default 100000)
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "result_format.hpp"
#include "visibility.hpp"

namespace {

using u128 = unsigned __int128;
using i128 = __int128;

// ±mantissa * 2^exponent, mantissa < 2^53.
struct Binary64 {
    bool negative;
    std::uint64_t mantissa;
    int exponent;
};

int bit_length(u128 value) {
    int bits = 0;
    for (; value != 0; value >>= 1) ++bits;
    return bits;
}

// Rounds ±(magnitude + a fraction of one unit, if `below`) * 2^exponent to the
// nearest binary64, ties to even. Requires more than 53 bits of magnitude
// whenever `below` is set, so that the fraction lies past the rounding bit.
Binary64 round_to_binary64(bool negative, u128 magnitude, int exponent, bool below = false) {
    if (magnitude == 0) return {false, 0, 0};
    const int bits = bit_length(magnitude);
    if (bits <= 53) {
        if (below) std::abort();
        return {negative, static_cast<std::uint64_t>(magnitude), exponent};
    }
    const int shift = bits - 53;
    u128 kept = magnitude >> shift;
    const u128 rest = magnitude & ((u128{1} << shift) - 1);
    const u128 half = u128{1} << (shift - 1);
    if (rest > half || (rest == half && (below || (kept & 1) != 0))) {
        ++kept;
    }
    exponent += shift;
    if (kept == u128{1} << 53) {
        kept >>= 1;
        ++exponent;
    }
    return {negative, static_cast<std::uint64_t>(kept), exponent};
}

// camouflage / 100.0
Binary64 share(std::int32_t camouflage) {
    const u128 magnitude =
        static_cast<u128>(camouflage < 0 ? -std::int64_t{camouflage} : camouflage);
    const u128 scaled = magnitude << 64;
    return round_to_binary64(camouflage < 0, scaled / 100, -64, scaled % 100 != 0);
}

// f * d for a whole number d
Binary64 times(Binary64 f, std::int64_t d) {
    const u128 magnitude = static_cast<u128>(d < 0 ? -d : d);
    return round_to_binary64(f.negative != (d < 0), f.mantissa * magnitude, f.exponent);
}

// s - m for a whole number s
Binary64 minus(std::int64_t s, Binary64 m) {
    const int exponent = m.exponent < 0 ? m.exponent : 0;
    const i128 left = static_cast<i128>(s) << -exponent;
    const i128 right = static_cast<i128>(m.mantissa) << (m.exponent - exponent);
    const i128 difference = left - (m.negative ? -right : right);
    return round_to_binary64(
        difference < 0, static_cast<u128>(difference < 0 ? -difference : difference), exponent);
}

std::string decimal(u128 value) {
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    return digits;
}

// The six-decimal text of `value`, rounded half away from zero; counts ties.
std::string six_decimals(Binary64 value, long& ties) {
    u128 millionths = static_cast<u128>(value.mantissa) * 1000000;
    if (value.exponent >= 0) {
        millionths <<= value.exponent;
    } else {
        const int shift = -value.exponent;
        if (shift >= 120) std::abort();
        const u128 rest = millionths & ((u128{1} << shift) - 1);
        const u128 half = u128{1} << (shift - 1);
        millionths >>= shift;
        if (rest == half) ++ties;
        if (rest >= half) ++millionths;
    }
    std::string fraction = decimal(millionths % 1000000);
    fraction.insert(0, 6 - fraction.size(), '0');
    return (value.negative ? "-" : "") + decimal(millionths / 1000000) + "." + fraction;
}

std::string reference_distance(std::int32_t sight, std::int32_t camouflage, long& ties) {
    const Binary64 hidden = times(share(camouflage), std::int64_t{sight} - 50);
    return six_decimals(minus(sight, hidden), ties);
}

std::string reference_bush(std::int32_t sight) {
    const std::int64_t above = std::int64_t{sight} - 50;
    const std::uint64_t magnitude = static_cast<std::uint64_t>(above < 0 ? -above : above);
    return std::string(above < 0 ? "-" : "") + decimal(magnitude / 2) +
           (magnitude % 2 != 0 ? ".500000" : ".000000");
}

std::string printed(double value) {
    char digits[result_chars_max];
    return std::string(digits, format_result(value, digits));
}

long mismatches = 0;

void expect(const std::string& actual, const std::string& expected, const char* what,
            std::int32_t sight, std::int32_t camouflage) {
    if (actual != expected && ++mismatches <= 20) {
        std::printf("MISMATCH %s(%" PRId32 ", %" PRId32 "): printed %s, exact %s\n", what, sight,
                    camouflage, actual.c_str(), expected.c_str());
    }
}

} // namespace

int main(int argc, char** argv) {
    const long cases = argc > 1 ? std::atol(argv[1]) : 100000;
    std::mt19937_64 random(0x5167'4c61'6c63);
    std::uniform_int_distribution<std::int32_t> any(INT32_MIN, INT32_MAX);
    std::uniform_int_distribution<std::int32_t> everyday(-100, 1000);
    std::uniform_int_distribution<int> kind(0, 3);
    std::uniform_real_distribution<double> tie_magnitude(0x1p44, 0x1p46);
    long ties = 0;
    long checked = 0;

    auto check = [&](std::int32_t sight, std::int32_t camouflage) {
        expect(printed(detection_distance(sight, camouflage)),
               reference_distance(sight, camouflage, ties), "detection_distance", sight,
               camouflage);
        expect(printed(camouflage_per_bush(sight)), reference_bush(sight), "camouflage_per_bush",
               sight, 0);
        ++checked;
    };

    // The extremes, against a spread of camouflages.
    const std::int32_t camouflages[] = {INT32_MIN, INT32_MIN + 1, -100, -1,       0, 1, 7, 50,
                                        99,        100,           101,  INT32_MAX};
    for (std::int64_t sight = INT32_MIN; sight <= INT32_MIN + 60; ++sight) {
        for (const std::int32_t camouflage : camouflages)
            check(static_cast<std::int32_t>(sight), camouflage);
    }
    for (const std::int32_t sight : {INT32_MAX, INT32_MAX - 1, 0, 49, 50, 51}) {
        for (const std::int32_t camouflage : camouflages) check(sight, camouflage);
    }

    while (checked < cases) {
        const std::int32_t sight = any(random);
        switch (kind(random)) {
        case 0: check(sight, any(random)); break;
        case 1: check(everyday(random), everyday(random)); break;
        case 2: check(everyday(random) * 1000, any(random)); break;
        default: {
            // Results of magnitude 2^44 to 2^46 are exact ties a quarter to a
            // half of the time: aim the camouflage there.
            const double above = static_cast<double>(std::int64_t{sight} - 50);
            const double camouflage = tie_magnitude(random) * 100.0 / above;
            if (above != 0 && camouflage > INT32_MIN && camouflage < INT32_MAX) {
                check(sight, static_cast<std::int32_t>(camouflage));
            }
        }
        }
    }
    std::printf("%ld cases, %ld of them exact ties, %ld mismatches\n", checked, ties, mismatches);
    return mismatches == 0 ? 0 : 1;
}
