// The printed results of every item's formula, worked out without floating
// point: each step of its plan (support/texts.hpp, from the tests' model) is
// taken exactly on integers and rounded to nearest, ties to even, as the
// evaluation says, and the result's exact value is rounded to six decimals, ties
// away from zero, by long-hand comparison with the halfway point. Only 64-bit
// integers are used, so that 32-bit targets build it too. The model's
// constants come from the tests' own header (support/texts.hpp, written from
// tests/support/texts.py), never from the program.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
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

// binary64's precision, which every result is rounded to at the end; a plan
// gives each step's own (the x87's 64 bits in the extended evaluation).
constexpr int binary64_bits = 53;

// Rounds ±(magnitude + a fraction of one unit, if `below`) * 2^exponent to
// `bits` bits, ties to even. Requires more than `bits` bits of magnitude
// whenever `below` is set, so that the fraction lies past the rounding bit.
inline Rounded round_to(bool negative, Wide magnitude, int exponent, int bits, bool below = false) {
    if (magnitude == Wide{}) return {negative, 0, 0}; // a zero keeps its sign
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

// Stops the check with `why`: the reference cannot take a step exactly.
[[noreturn]] inline void beyond_reach(const char* why) {
    std::fprintf(stderr, "exact reference: %s\n", why);
    std::abort();
}

// ±left + ±right, exactly: both at the smaller exponent, by signs and
// magnitudes. A zero sum is -0 only where both are -0, and +0 where the two
// cancel, as binary64 rounds to nearest.
inline Exact add(Exact left, Exact right) {
    const bool left_zero = left.magnitude == Wide{}, right_zero = right.magnitude == Wide{};
    if (left_zero && right_zero) return {left.negative && right.negative, Wide{}, 0};
    if (left_zero) return right;
    if (right_zero) return left;
    const int exponent = left.exponent < right.exponent ? left.exponent : right.exponent;
    const auto aligned = [exponent](Exact value) {
        const int shift = value.exponent - exponent;
        if (shift >= 128 || bit_length(value.magnitude) + shift > 127) {
            beyond_reach("a sum's operands lie too far apart for 128 bits; widen Wide");
        }
        return shift_left(value.magnitude, shift);
    };
    const Wide a = aligned(left), b = aligned(right);
    if (left.negative == right.negative) return {left.negative, a + b, exponent};
    if (a < b) return {right.negative, b - a, exponent};
    if (a == b) return {false, Wide{}, 0};
    return {left.negative, a - b, exponent};
}

inline Exact negated(Exact value) { return {!value.negative, value.magnitude, value.exponent}; }

// Whether left < right.
inline bool less(Exact left, Exact right) {
    const Exact difference = add(left, negated(right));
    return difference.negative && !(difference.magnitude == Wide{});
}

// left * right, exactly; requires magnitudes below 2^64, as every rounded
// step has.
inline Exact product(Exact left, Exact right) {
    if (left.magnitude.high != 0 || right.magnitude.high != 0) {
        beyond_reach("a product of a step kept exact; round it first");
    }
    return {left.negative != right.negative, multiply(left.magnitude.low, right.magnitude.low),
            left.exponent + right.exponent};
}

// left / divisor rounded to `bits`, for a constant divisor whose odd
// mantissa is below 2^32.
inline Rounded quotient(Exact left, const expected::Operand& divisor, int bits) {
    if (divisor.kind != expected::Operand::constant || divisor.mantissa == 0 ||
        divisor.mantissa >= (std::uint64_t{1} << 32) || bits == 0) {
        beyond_reach("a division by other than a nonzero constant below 2^32, rounded");
    }
    if (left.magnitude == Wide{}) return {left.negative != divisor.negative, 0, 0};
    // Scaled to 127 bits, the quotient has more than 95, enough for the
    // remainder to lie past every rounding bit.
    const int scale = 127 - bit_length(left.magnitude);
    std::uint32_t remainder = 0;
    const Wide whole = divide(shift_left(left.magnitude, scale),
                              static_cast<std::uint32_t>(divisor.mantissa), remainder);
    return round_to(left.negative != divisor.negative, whole,
                    left.exponent - scale - divisor.exponent, bits, remainder != 0);
}

inline Exact exact_of(const expected::Operand& constant) {
    return {constant.negative, wide(constant.mantissa), constant.exponent};
}

inline Exact exact_of(std::int64_t whole) { return {whole < 0, wide(magnitude_of(whole)), 0}; }

using expected::Evaluation;

// The reason the tests' model gives why `property` ("tie", "digits",
// "double") cannot hold for `item` under the evaluation of index
// `evaluation` (-1 for the result itself), or nullptr where it gives none.
inline const char* impossible(const char* property, int item, int evaluation) {
    for (const expected::Impossible& entry : expected::impossible) {
        if (std::strcmp(entry.property, property) == 0 && entry.item == item &&
            entry.evaluation == evaluation) {
            return entry.reason;
        }
    }
    return nullptr;
}

// Returns the plan of `item`'s formula under `how`.
inline const expected::Plan& plan_of(int item, Evaluation how) {
    for (const expected::Plan& plan : expected::plans) {
        if (plan.item == item && plan.evaluation == how) return plan;
    }
    beyond_reach("no plan for that item");
}

// Returns the result of `plan` on `inputs`, its numbers read in prompt
// order, as a binary64: each step exact, then rounded as the plan says, and
// the last rounded to binary64.
inline Rounded result(const expected::Plan& plan, const std::int32_t* inputs) {
    Exact made[expected::steps_max];
    const auto value_of = [&](const expected::Operand& operand) {
        switch (operand.kind) {
        case expected::Operand::input: return exact_of(std::int64_t{inputs[operand.index]});
        case expected::Operand::step: return made[operand.index];
        case expected::Operand::constant: break;
        }
        return exact_of(operand);
    };
    for (int i = 0; i < plan.step_count; ++i) {
        const expected::Step& step = plan.steps[i];
        const Exact left = value_of(step.left);
        if (step.operation == expected::Operation::divide) {
            made[i] = exact_of(quotient(left, step.right, step.bits));
            continue;
        }
        const Exact right = value_of(step.right);
        Exact exact{};
        switch (step.operation) {
        case expected::Operation::add: exact = add(left, right); break;
        case expected::Operation::subtract: exact = add(left, negated(right)); break;
        case expected::Operation::multiply: exact = product(left, right); break;
        case expected::Operation::min: exact = less(right, left) ? right : left; break;
        case expected::Operation::max: exact = less(left, right) ? right : left; break;
        case expected::Operation::divide: break;
        }
        made[i] = step.bits == 0 ? exact : exact_of(round_to(exact, step.bits));
    }
    return round_to(made[plan.step_count - 1], binary64_bits);
}

inline Rounded result(int item, const std::int32_t* inputs, Evaluation how = Evaluation::strict) {
    return result(plan_of(item, how), inputs);
}

// Returns the detection distance as `how` evaluates it, as a binary64.
inline Rounded distance(std::int32_t sight, std::int32_t camouflage,
                        Evaluation how = Evaluation::strict) {
    const std::int32_t inputs[] = {sight, camouflage};
    return result(expected::distance_item, inputs, how);
}

// Returns the camouflage per bush as `how` evaluates it, as a binary64.
inline Rounded bush(std::int32_t sight, Evaluation how = Evaluation::strict) {
    return result(expected::bush_item, &sight, how);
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

// The printed result of `item` on `inputs` as `how` evaluates it, for the
// tests that expect a whole line.
inline std::string result_string(int item, const std::int32_t* inputs,
                                 Evaluation how = Evaluation::strict) {
    char text[text_max];
    long ties = 0;
    return {text, six_decimals(result(item, inputs, how), text, ties)};
}

inline std::string distance_string(std::int32_t sight, std::int32_t camouflage,
                                   Evaluation how = Evaluation::strict) {
    const std::int32_t inputs[] = {sight, camouflage};
    return result_string(expected::distance_item, inputs, how);
}

inline std::string bush_string(std::int32_t sight) {
    return result_string(expected::bush_item, &sight);
}

} // namespace exact
