// Result digits: the exact value of a double, rounded to six decimals.
#pragma once

#include <cstddef>
#include <cstdint>

// Room for any double: a sign, 309 integer digits, the point and six decimals.
inline constexpr std::size_t result_chars_max = 1 + 309 + 1 + 6;

// The chars that format_result and format_halves may write past the length
// they return (a table's four-byte group), always within result_chars_max.
inline constexpr std::size_t result_overrun_max = 1;

// Writes `value` into `buffer` in fixed notation with exactly six decimals and
// returns the number of chars written (no terminating NUL). The decimals are
// rounded from the exact binary value to the nearer six-decimal value, an exact
// halfway value away from zero; a negative value keeps its '-' even when it
// rounds to zero. '.' is the point whatever the locale; no grouping, no padding.
// Infinities and NaNs, which no formula gives, come out as printf's "inf" and "nan".
// Requires `buffer` to hold result_chars_max chars.
//   295.0                  -> "295.000000"
//   50.629999999999995     -> "50.630000"
//   0.0078125              -> "0.007813"          (a tie: 2^-7)
//   -0.0078125             -> "-0.007813"
//   63328279370908.9140625 -> "63328279370908.914063"
//   -0.0000001             -> "-0.000000"
//   1e20                   -> "100000000000000000000.000000"
std::size_t format_result(double value, char* buffer);

// Writes `halves` / 2 as format_result writes that value, and returns the
// number of chars written: the same text, from integers alone. Requires
// |halves| < 2^53, so that halves / 2 is a double exactly, and `buffer` to
// hold result_chars_max chars.
//   700 -> "350.000000"     1 -> "0.500000"     -1 -> "-0.500000"     0 -> "0.000000"
std::size_t format_halves(std::int64_t halves, char* buffer);

// Returns whether `value` is a whole number of halves, not zero, below 2^53
// halves in magnitude, and stores that number in `halves`: the premise of
// format_halves, checked on the value at hand. Twice a double is exact short
// of overflow, which the range check refuses, as it does NaN; within it the
// conversion to 64 bits is defined, and the round trip is exact just for a
// whole number. Zero of either sign is refused, so that -0.0 keeps its sign.
//   175.0 -> true, 350    -0.5 -> true, -1    179.51 -> false    -0.0 -> false
inline bool as_whole_halves(double value, std::int64_t& halves) {
    const double twice = value * 2;
    if (!(twice > -0x1p53 && twice < 0x1p53)) {
        return false;
    }
    halves = static_cast<std::int64_t>(twice);
    return static_cast<double>(halves) == twice && halves != 0;
}

// Writes `value` as format_result writes it, and returns the number of chars
// written: from format_halves where as_whole_halves holds, so that no
// formula can reach format_halves with a value it would print otherwise;
// from format_result for any other value. Requires `buffer` to hold
// result_chars_max chars.
//   175.0  -> "175.000000"  (halves)      -0.5  -> "-0.500000"  (halves)
//   179.51 -> "179.510000"  (general)     -0.0  -> "-0.000000"  (general)
std::size_t format_result_halves_first(double value, char* buffer);
