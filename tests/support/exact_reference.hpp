// The printed results of both formulas, worked out without floating point:
// each binary64 operation is modelled on integers and rounded to nearest,
// ties to even, and the result's exact value is rounded to six decimals, ties
// away from zero, by long-hand comparison with the halfway point. Only 64-bit
// integers are used, so that 32-bit targets build it too. The model's
// constants come from the tests' own header (support/texts.hpp, written from
// tests/support/texts.py), never from the program.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/texts.hpp"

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

// ±magnitude * 2^exponent, exactly.
struct Exact {
    bool negative;
    Wide magnitude;
    int exponent;
};

// A rounded value: ±mantissa * 2^exponent, mantissa below 2^precision.
struct Rounded {
    bool negative;
    std::uint64_t mantissa;
    int exponent;
};

// The precisions that the distance is rounded to: binary64's, and the x87's
// extended format's, a wider intermediate that the build must keep out.
constexpr int binary64_bits = 53;
constexpr int extended_bits = 64;

// Rounds ±(magnitude + a fraction of one unit, if `below`) * 2^exponent to
// `bits` bits, ties to even. Requires more than `bits` bits of magnitude
// whenever `below` is set, so that the fraction lies past the rounding bit.
inline Rounded round_to(bool negative, Wide magnitude, int exponent, int bits, bool below = false) {
    if (magnitude == Wide{}) return {false, 0, 0};
    const int length = bit_length(magnitude);
    if (length <= bits) {
        if (below) std::abort();
        return {negative, magnitude.low, exponent};
    }
    const int shift = length - bits;
    std::uint64_t kept = shift_right(magnitude, shift).low;
    const Wide rest = low_bits(magnitude, shift);
    const Wide half = shift_left(wide(1), shift - 1);
    if (half < rest || (rest == half && (below || (kept & 1) != 0))) {
        ++kept;
    }
    exponent += shift;
    if (bits < 64 ? kept == std::uint64_t{1} << bits : kept == 0) { // carried into a new bit
        kept = bits < 64 ? kept >> 1 : std::uint64_t{1} << 63;
        ++exponent;
    }
    return {negative, kept, exponent};
}

inline Exact exact_of(Rounded value) {
    return {value.negative, wide(value.mantissa), value.exponent};
}

inline Rounded round_to(Exact value, int bits) {
    return round_to(value.negative, value.magnitude, value.exponent, bits);
}

inline std::uint64_t magnitude_of(std::int64_t value) {
    return value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                     : static_cast<std::uint64_t>(value);
}

// camouflage / divisor, where divisor = mantissa * 2^exponent, rounded to `bits`.
inline Rounded share(std::int32_t camouflage, int bits) {
    static_assert(expected::camouflage_divisor_mantissa < (1u << 24),
                  "the divisor's odd mantissa must be below 2^24 for this division by 32-bit "
                  "steps, with a quotient of more than 64 bits: widen it for a longer one");
    // Scaled by 2^96, the quotient has more than 72 bits for any camouflage
    // but 0, enough for the remainder to lie past every rounding bit.
    const Wide scaled = {magnitude_of(camouflage) << 32, 0};
    std::uint32_t remainder = 0;
    const Wide quotient = divide(
        scaled, static_cast<std::uint32_t>(expected::camouflage_divisor_mantissa), remainder);
    return round_to(camouflage < 0, quotient, -96 - expected::camouflage_divisor_exponent, bits,
                    remainder != 0);
}

// f * d for a whole number d, exactly
inline Exact times(Rounded f, std::int64_t d) {
    return {f.negative != (d < 0), multiply(f.mantissa, magnitude_of(d)), f.exponent};
}

// s - m for a whole number s, exactly
inline Exact minus(std::int64_t s, Exact m) {
    const int exponent = m.exponent < 0 ? m.exponent : 0;
    const Wide left = shift_left(wide(magnitude_of(s)), -exponent);
    const Wide right = shift_left(m.magnitude, m.exponent - exponent);
    // ±left - ±right, by signs and magnitudes.
    const bool left_negative = s < 0;
    const bool right_negative = !m.negative; // subtracting m adds -m
    if (left_negative == right_negative) return {left_negative, left + right, exponent};
    if (left < right) return {right_negative, right - left, exponent};
    return {left_negative, left - right, exponent};
}

// m / divisor for the camouflage's divisor, rounded to `bits`
inline Rounded divided(Rounded m, int bits) {
    // Scaled so that the quotient has more than 72 bits, as in share.
    const int scale = 127 - bit_length(wide(m.mantissa));
    std::uint32_t remainder = 0;
    const Wide quotient =
        divide(shift_left(wide(m.mantissa), scale),
               static_cast<std::uint32_t>(expected::camouflage_divisor_mantissa), remainder);
    return round_to(m.negative, quotient,
                    m.exponent - scale - expected::camouflage_divisor_exponent, bits,
                    remainder != 0);
}

// The ways a detection distance can be evaluated: the program's, each step
// rounded to binary64 in its order, and those that the build must keep out,
// each as exact as the program's own, so that a test can show that a case
// tells them apart.
enum class Evaluation {
    strict,           // sight - round(round(camouflage / divisor) * (sight - floor))
    fused,            // the product and the subtraction as one fused multiply-add
    extended,         // every step in the x87's extended format, then rounded to binary64
    multiplied_first, // round(round(camouflage * (sight - floor)) / divisor), subtracted
};

// Returns the detection distance as `how` evaluates it, as a binary64.
inline Rounded distance(std::int32_t sight, std::int32_t camouflage,
                        Evaluation how = Evaluation::strict) {
    const std::int64_t above = std::int64_t{sight} - expected::distance_sight_floor;
    switch (how) {
    case Evaluation::fused:
        return round_to(minus(sight, times(share(camouflage, binary64_bits), above)),
                        binary64_bits);
    case Evaluation::extended: {
        const Rounded hidden =
            round_to(times(share(camouflage, extended_bits), above), extended_bits);
        return round_to(exact_of(round_to(minus(sight, exact_of(hidden)), extended_bits)),
                        binary64_bits);
    }
    case Evaluation::multiplied_first: {
        const Rounded product =
            round_to(times({false, 1, 0}, std::int64_t{camouflage} * above), binary64_bits);
        return round_to(minus(sight, exact_of(divided(product, binary64_bits))), binary64_bits);
    }
    case Evaluation::strict: break;
    }
    const Rounded hidden = round_to(times(share(camouflage, binary64_bits), above), binary64_bits);
    return round_to(minus(sight, exact_of(hidden)), binary64_bits);
}

// Returns the camouflage per bush as a binary64: (sight - floor) * factor,
// rounded once.
inline Rounded bush(std::int32_t sight) {
    const Rounded factor = {false, expected::bush_factor_mantissa, expected::bush_factor_exponent};
    return round_to(times(factor, std::int64_t{sight} - expected::bush_sight_floor), binary64_bits);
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
inline std::size_t six_decimals(Rounded value, char* out, long& ties) {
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

// The printed detection distance, as `how` evaluates it; requires `out` to
// hold text_max chars.
inline std::size_t distance_text(std::int32_t sight, std::int32_t camouflage, char* out, long& ties,
                                 Evaluation how = Evaluation::strict) {
    return six_decimals(distance(sight, camouflage, how), out, ties);
}

// The printed camouflage per bush; requires `out` to hold text_max chars.
inline std::size_t bush_text(std::int32_t sight, char* out) {
    long ties = 0; // a product of two binary64 values, rounded once, can be a tie too
    return six_decimals(bush(sight), out, ties);
}

// The same texts as strings, for the tests that expect a whole line.
inline std::string distance_string(std::int32_t sight, std::int32_t camouflage,
                                   Evaluation how = Evaluation::strict) {
    char text[text_max];
    long ties = 0;
    return {text, distance_text(sight, camouflage, text, ties, how)};
}

inline std::string bush_string(std::int32_t sight) {
    char text[text_max];
    return {text, bush_text(sight, text)};
}

} // namespace exact
