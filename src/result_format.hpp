// Result digits: the exact value of a double, rounded to six decimals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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

// A whole number of halves: how many, and the sign.
struct Halves {
    std::uint64_t count;
    bool negative;
};

// Returns whether `value` is a whole number of halves, not zero, below 2^53
// halves in magnitude, and stores them in `halves`: the premise of
// format_halves, checked on the value at hand from its bits alone. Its
// magnitude is mantissa * 2^(biased - 1075) with the implicit bit set, so
// twice it is mantissa >> (1074 - biased), whole exactly when the bits
// shifted out are clear, which shifting the count back shows; the shift runs
// from 0 (2^51 up to 2^52) to 52 (0.5 up to 1).
// Zeros and subnormals (biased 0), values from 2^52 up, infinities and NaNs
// fall outside that range, and so does -0.0, whose sign only format_result
// keeps.
//   175.0 -> true, {350, false}   -0.5 -> true, {1, true}
//   179.51 -> false               -0.0 -> false              0x1p52 -> false
inline bool as_whole_halves(double value, Halves& halves) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const unsigned shift = 1074u - static_cast<unsigned>(bits >> 52 & 0x7FF);
    if (shift > 52) {
        return false;
    }
    const std::uint64_t mantissa = (bits << 12 >> 12) | std::uint64_t{1} << 52;
    halves = {mantissa >> shift, (bits >> 63) != 0};
    return halves.count << shift == mantissa;
}

// Writes `halves` / 2 as format_result writes that value, and returns the
// number of chars written: the same text, from integers alone. Requires a
// count below 2^53, so that the value is a double exactly, and `buffer` to
// hold result_chars_max chars.
//   {700, false} -> "350.000000"   {1, false} -> "0.500000"   {1, true} -> "-0.500000"
std::size_t format_halves(Halves halves, char* buffer);

// Writes `value` as format_result writes it, and returns the number of chars
// written: from format_halves where as_whole_halves holds, from format_result
// for any other value, so that no formula can reach format_halves with a
// value it would print otherwise. The menu loop writes each camouflage per
// bush as this does. Requires `buffer` to hold result_chars_max chars.
//   175.0  -> "175.000000"  (halves)      -0.5  -> "-0.500000"  (halves)
//   179.51 -> "179.510000"  (general)     -0.0  -> "-0.000000"  (general)
std::size_t format_result_halves_first(double value, char* buffer);
