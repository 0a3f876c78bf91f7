// The printed results of both formulas, worked out without floating point:
// each binary64 operation is modelled on integers and rounded to nearest,
// ties to even, and the result's exact value is rounded to six decimals, ties
// away from zero, by long-hand comparison with the halfway point. Only 64-bit
// integers are used, so that 32-bit targets build it too.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace exact {

// An unsigned 128-bit integer as two 64-bit words.
struct Wide {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
};

inline Wide wide(std::uint64_t value) { return {0, value}; }

inline bool operator==(Wide a, Wide b) { return a.high == b.high && a.low == b.low; }
inline bool operator<(Wide a, Wide b) { return a.high != b.high ? a.high < b.high : a.low < b.low; }

inline Wide operator+(Wide a, Wide b) {
    const std::uint64_t low = a.low + b.low;
    return {a.high + b.high + (low < a.low ? 1 : 0), low};
}

// Requires b <= a.
inline Wide operator-(Wide a, Wide b) {
    if (a < b) std::abort();
    return {a.high - b.high - (a.low < b.low ? 1 : 0), a.low - b.low};
}

inline Wide shift_right(Wide a, int shift) {
    if (shift == 0) return a;
    if (shift >= 128) return {};
    return shift >= 64 ? Wide{0, a.high >> (shift - 64)}
                       : Wide{a.high >> shift, (a.low >> shift) | (a.high << (64 - shift))};
}

// Requires no bit to be shifted out.
inline Wide shift_left(Wide a, int shift) {
    if (shift == 0) return a;
    if (shift >= 128) std::abort();
    const Wide shifted = shift >= 64
                             ? Wide{a.low << (shift - 64), 0}
                             : Wide{(a.high << shift) | (a.low >> (64 - shift)), a.low << shift};
    if (!(shift_right(shifted, shift) == a)) std::abort();
    return shifted;
}

// Returns the low `bits` bits of a.
inline Wide low_bits(Wide a, int bits) {
    if (bits >= 128) return a;
    return a - shift_left(shift_right(a, bits), bits);
}

inline int bit_length(Wide a) {
    return static_cast<int>(a.high != 0 ? 64 + std::bit_width(a.high) : std::bit_width(a.low));
}

// a * b, by schoolbook multiplication of 32-bit halves.
inline Wide multiply(std::uint64_t a, std::uint64_t b) {
    Wide product;
    for (int i = 0; i < 2; ++i) {
        for (int k = 0; k < 2; ++k) {
            const std::uint64_t piece =
                ((a >> (32 * i)) & 0xFFFFFFFF) * ((b >> (32 * k)) & 0xFFFFFFFF);
            product = product + shift_left(wide(piece), 32 * (i + k));
        }
    }
    return product;
}

// Divides `a` by `divisor` in 32-bit steps; returns the quotient and stores the
// remainder.
inline Wide divide(Wide a, std::uint32_t divisor, std::uint32_t& remainder) {
    const std::uint32_t words[4] = {
        static_cast<std::uint32_t>(a.high >> 32), static_cast<std::uint32_t>(a.high),
        static_cast<std::uint32_t>(a.low >> 32), static_cast<std::uint32_t>(a.low)};
    std::uint64_t rest = 0;
    Wide quotient;
    for (const std::uint32_t word : words) {
        rest = (rest << 32) | word;
        quotient = shift_left(quotient, 32) + wide(rest / divisor);
        rest %= divisor;
    }
    remainder = static_cast<std::uint32_t>(rest);
    return quotient;
}

// ±mantissa * 2^exponent, mantissa < 2^53.
struct Binary64 {
    bool negative;
    std::uint64_t mantissa;
    int exponent;
};

// Rounds ±(magnitude + a fraction of one unit, if `below`) * 2^exponent to the
// nearest binary64, ties to even. Requires more than 53 bits of magnitude
// whenever `below` is set, so that the fraction lies past the rounding bit.
inline Binary64 round_to_binary64(bool negative, Wide magnitude, int exponent, bool below = false) {
    if (magnitude == Wide{}) return {false, 0, 0};
    const int bits = bit_length(magnitude);
    if (bits <= 53) {
        if (below) std::abort();
        return {negative, magnitude.low, exponent};
    }
    const int shift = bits - 53;
    std::uint64_t kept = shift_right(magnitude, shift).low;
    const Wide rest = low_bits(magnitude, shift);
    const Wide half = shift_left(wide(1), shift - 1);
    if (half < rest || (rest == half && (below || (kept & 1) != 0))) {
        ++kept;
    }
    exponent += shift;
    if (kept == std::uint64_t{1} << 53) {
        kept >>= 1;
        ++exponent;
    }
    return {negative, kept, exponent};
}

inline std::uint64_t magnitude_of(std::int64_t value) {
    return value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                     : static_cast<std::uint64_t>(value);
}

// camouflage / 100.0
inline Binary64 share(std::int32_t camouflage) {
    const Wide scaled = {magnitude_of(camouflage), 0}; // times 2^64
    std::uint32_t remainder = 0;
    const Wide quotient = divide(scaled, 100, remainder);
    return round_to_binary64(camouflage < 0, quotient, -64, remainder != 0);
}

// f * d for a whole number d
inline Binary64 times(Binary64 f, std::int64_t d) {
    return round_to_binary64(f.negative != (d < 0), multiply(f.mantissa, magnitude_of(d)),
                             f.exponent);
}

// s - m for a whole number s
inline Binary64 minus(std::int64_t s, Binary64 m) {
    const int exponent = m.exponent < 0 ? m.exponent : 0;
    const Wide left = shift_left(wide(magnitude_of(s)), -exponent);
    const Wide right = shift_left(wide(m.mantissa), m.exponent - exponent);
    // ±left - ±right, by signs and magnitudes.
    const bool left_negative = s < 0;
    const bool right_negative = !m.negative; // subtracting m adds -m
    if (left_negative == right_negative) {
        return round_to_binary64(left_negative, left + right, exponent);
    }
    if (left < right) {
        return round_to_binary64(right_negative, right - left, exponent);
    }
    return round_to_binary64(left_negative, left - right, exponent);
}

// Room for a result's text: a sign, 39 digits, the point and six decimals.
constexpr std::size_t text_max = 48;

// Writes the decimal digits of `value` at `out`; returns their end.
inline char* decimal(char* out, Wide value) {
    char digits[40];
    std::size_t count = 0;
    do {
        std::uint32_t digit = 0;
        value = divide(value, 10, digit);
        digits[count++] = static_cast<char>('0' + digit);
    } while (!(value == Wide{}));
    while (count > 0) *out++ = digits[--count];
    return out;
}

// Writes the six-decimal text of `value`, rounded half away from zero, and
// returns its length; counts the exact ties in `ties`.
inline std::size_t six_decimals(Binary64 value, char* out, long& ties) {
    Wide millionths = multiply(value.mantissa, 1000000);
    if (value.exponent >= 0) {
        millionths = shift_left(millionths, value.exponent);
    } else {
        const int shift = -value.exponent;
        if (shift >= 120) std::abort();
        const Wide rest = low_bits(millionths, shift);
        const Wide half = shift_left(wide(1), shift - 1);
        millionths = shift_right(millionths, shift);
        if (rest == half) ++ties;
        if (!(rest < half)) millionths = millionths + wide(1);
    }
    char* const start = out;
    if (value.negative) *out++ = '-';
    std::uint32_t fraction = 0;
    out = decimal(out, divide(millionths, 1000000, fraction));
    *out++ = '.';
    for (std::uint32_t unit = 100000; unit != 0; unit /= 10) {
        *out++ = static_cast<char>('0' + fraction / unit % 10);
    }
    return static_cast<std::size_t>(out - start);
}

// The printed detection distance; requires `out` to hold text_max chars.
inline std::size_t distance_text(std::int32_t sight, std::int32_t camouflage, char* out,
                                 long& ties) {
    const Binary64 hidden = times(share(camouflage), std::int64_t{sight} - 50);
    return six_decimals(minus(sight, hidden), out, ties);
}

// The printed camouflage per bush, (sight - 50) halved, from integers alone;
// requires `out` to hold text_max chars.
inline std::size_t bush_text(std::int32_t sight, char* out) {
    const std::int64_t above = std::int64_t{sight} - 50;
    const std::uint64_t magnitude = magnitude_of(above);
    char* const start = out;
    if (above < 0) *out++ = '-';
    char digits[20];
    std::size_t count = 0;
    for (std::uint64_t whole = magnitude / 2; count == 0 || whole != 0; whole /= 10) {
        digits[count++] = static_cast<char>('0' + whole % 10);
    }
    while (count > 0) *out++ = digits[--count];
    std::memcpy(out, magnitude % 2 != 0 ? ".500000" : ".000000", 7);
    return static_cast<std::size_t>(out + 7 - start);
}

} // namespace exact
