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
