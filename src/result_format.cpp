#include "result_format.hpp"

#include <cassert>
#include <charconv>
#include <cmath>

namespace {

// Returns whether `value` lies exactly halfway between two six-decimal values.
// Such a halfway point is (2n + 1) / (2 * 10^6); for a double, a dyadic
// rational, to equal it, 5^6 must divide 2n + 1, so the double is an odd
// multiple of 2^-7. A double of magnitude 2^46 or more has no such fraction.
bool is_six_decimal_tie(double value) {
    const double in_128ths = std::fabs(value) * 128.0; // exact: a power of two
    return in_128ths < 0x1p53 && std::fmod(in_128ths, 2.0) == 1.0;
}

} // namespace

std::size_t format_result(double value, char* buffer) {
    char* const limit = buffer + result_chars_max;
    if (!is_six_decimal_tie(value)) {
        // std::to_chars rounds the exact value correctly; only its choice at
        // exact ties (to even) differs from ours.
        return static_cast<std::size_t>(
            std::to_chars(buffer, limit, value, std::chars_format::fixed, 6).ptr - buffer);
    }
    // A tie has exactly seven decimals, the seventh a 5: print them exactly,
    // drop the 5 and add one unit of the sixth decimal to the magnitude.
    char* const seventh = std::to_chars(buffer, limit, value, std::chars_format::fixed, 7).ptr - 1;
    assert(*seventh == '5');
    // The fraction of a tie is at most 127/128 = 0.9921875, so its six
    // decimals are never all nines and the carry stops before the point.
    char* digit = seventh - 1;
    while (*digit == '9') {
        *digit-- = '0';
    }
    assert(*digit >= '0' && *digit < '9');
    ++*digit;
    return static_cast<std::size_t>(seventh - buffer);
}
