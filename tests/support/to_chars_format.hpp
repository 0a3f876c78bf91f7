// A second way to the program's result digits, through the standard library:
// std::to_chars rounds the exact value of a double correctly, to even at exact
// ties, so only the ties need mending. The tests hold the program's own
// formatter against it.
#pragma once

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>

// Returns whether `value` lies exactly halfway between two six-decimal values.
// Such a halfway point is (2n + 1) / (2 * 10^6); for a double, a dyadic
// rational, to equal it, 5^6 must divide 2n + 1, so the double is an odd
// multiple of 2^-7. A double of magnitude 2^46 or more has no such fraction.
inline bool is_six_decimal_tie(double value) {
    const double in_128ths = std::fabs(value) * 128.0; // exact: a power of two
    if (!(in_128ths < 0x1p53)) {
        return false; // no fraction left, or not a number
    }
    const auto whole = static_cast<std::uint64_t>(in_128ths);
    return static_cast<double>(whole) == in_128ths && whole % 2 == 1;
}

// Writes what format_result writes; requires room for a sign, 309 integer
// digits, the point and seven decimals.
inline std::size_t to_chars_format(double value, char* buffer, std::size_t size) {
    char* const limit = buffer + size;
    if (!is_six_decimal_tie(value)) {
        return static_cast<std::size_t>(
            std::to_chars(buffer, limit, value, std::chars_format::fixed, 6).ptr - buffer);
    }
    // A tie, k / 128 for an odd k, is k * 78125 / 10^7: it has exactly seven
    // decimals, and as 78125 * k ends in 25 or 75, they end in 25 or 75. Print
    // them exactly, drop the 5 and round the 2 or 7 up: there is no carry.
    char* const seventh = std::to_chars(buffer, limit, value, std::chars_format::fixed, 7).ptr - 1;
    char* const sixth = seventh - 1;
    assert(*seventh == '5' && (*sixth == '2' || *sixth == '7'));
    ++*sixth;
    return static_cast<std::size_t>(seventh - buffer);
}
