#include "result_format.hpp"

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "wide_multiply.hpp"

namespace {

// The magnitude of a double is mantissa * 2^exponent with mantissa < 2^53.
struct Decoded {
    bool finite;
    std::uint64_t mantissa;
    int exponent;
};

Decoded decode(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0x7FF) {
        return {false, fraction, 0};
    }
    if (biased == 0) {
        return {true, fraction, -1074}; // zero or subnormal
    }
    return {true, fraction | (std::uint64_t{1} << 52), biased - 1075};
}

// Returns bit `index` of `x`; requires index < 128.
bool bit(Uint128 x, int index) {
    assert(index >= 0 && index < 128);
    return ((index < 64 ? x.low >> index : x.high >> (index - 64)) & 1) != 0;
}

// Returns x >> shift; requires 0 < shift < 128 and the result to fit 64 bits.
std::uint64_t shift_right(Uint128 x, int shift) {
    assert(shift > 0 && shift < 128);
    if (shift >= 64) {
        return x.high >> (shift - 64);
    }
    assert(x.high >> shift == 0);
    return (x.low >> shift) | (x.high << (64 - shift));
}

// "00" to "99": the digits are written two at a time, which halves the
// divisions.
constexpr struct Digit_pairs {
    char chars[200];
    constexpr Digit_pairs() : chars() {
        for (int i = 0; i < 100; ++i) {
            chars[2 * i] = static_cast<char>('0' + i / 10);
            chars[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
    }
} digit_pairs;

// Writes the decimal digits of `value`, at least one, ending just before
// `end`, and returns where they begin.
char* digits_before(char* end, std::uint64_t value) {
    // 32-bit division once the value allows: on 32-bit targets a 64-bit one
    // is a library call.
    for (; value > UINT32_MAX; value /= 100) {
        end -= 2;
        std::memcpy(end, digit_pairs.chars + 2 * (value % 100), 2);
    }
    auto small = static_cast<std::uint32_t>(value);
    for (; small >= 100; small /= 100) {
        end -= 2;
        std::memcpy(end, digit_pairs.chars + 2 * (small % 100), 2);
    }
    if (small >= 10) {
        end -= 2;
        std::memcpy(end, digit_pairs.chars + 2 * small, 2);
    } else {
        *--end = static_cast<char>('0' + small);
    }
    return end;
}

// Returns how many decimal digits `value` has, at least one. The bit width
// times 1233 / 4096 (log10(2), a hair below) is the count or one less, and a
// comparison with the next power of ten settles which. Entry 0 is 0, not 1:
// values below 8 give index 0 and all have one digit, zero as well.
int digit_count(std::uint64_t value) {
    static constexpr std::uint64_t next_power_of_ten[20] = {
        0,
        10,
        100,
        1000,
        10000,
        100000,
        1000000,
        10000000,
        100000000,
        1000000000,
        10000000000,
        100000000000,
        1000000000000,
        10000000000000,
        100000000000000,
        1000000000000000,
        10000000000000000,
        100000000000000000,
        1000000000000000000,
        10000000000000000000u,
    };
    const auto index = static_cast<std::size_t>(std::bit_width(value) * 1233 >> 12); // at most 19
    return static_cast<int>(index) + (value >= next_power_of_ten[index] ? 1 : 0);
}

// Writes the digits of `value` at `out` and returns their end.
char* append_digits(char* out, std::uint64_t value) {
    char* const end = out + digit_count(value);
    digits_before(end, value);
    return end;
}

char* append(char* out, const char* text, std::size_t size) {
    std::memcpy(out, text, size);
    return out + size;
}

// Writes the digits of mantissa * 2^exponent, a whole number below 2^1024,
// at `out` and returns the end. It is kept as base-10^9 limbs, doubled one
// bit at a time with a carry: exact, and only for the few results of 2^53 or
// more, which no everyday input gives.
char* append_whole_number(char* out, std::uint64_t mantissa, int exponent) {
    constexpr std::uint32_t limb_base = 1000000000;
    std::uint32_t limbs[36] = {}; // 10^(9 * 36) > 2^1024; least significant first
    limbs[0] = static_cast<std::uint32_t>(mantissa % limb_base);
    limbs[1] = static_cast<std::uint32_t>(mantissa / limb_base % limb_base);
    limbs[2] = static_cast<std::uint32_t>(mantissa / limb_base / limb_base);
    std::size_t used = 3;
    for (int i = 0; i < exponent; ++i) {
        std::uint32_t carry = 0;
        for (std::size_t k = 0; k < used; ++k) {
            const std::uint32_t doubled = limbs[k] * 2 + carry; // below 2^31
            carry = doubled >= limb_base ? 1 : 0;
            limbs[k] = doubled - carry * limb_base;
        }
        if (carry != 0) {
            limbs[used++] = carry;
        }
    }
    while (used > 1 && limbs[used - 1] == 0) {
        --used;
    }
    out = append_digits(out, limbs[used - 1]);
    for (std::size_t k = used - 1; k-- > 0;) {
        std::memset(out, '0', 9);
        out += 9;
        digits_before(out, limbs[k]);
    }
    return out;
}

// Writes the six decimals of `millionths` at `out`; requires millionths < 10^6.
//
// The six decimals as three pairs, by multiplications alone: millionths
// times ceil(2^32 / 10^4) holds the first pair above bit 32 and, below it,
// the rest as a binary fraction, which times 100 yields the next pair above
// bit 32, and so on. The multiplier exceeds 2^32 / 10^4 by 0.2704, so the
// product runs over the exact value by under 10^6 * 0.2704 = 270,400. The
// steps scale that by 1, 100 and 10^4, and a pair would change only if it
// reached the distance from the exact value to the next pair, at least
// 2^32 / 10^4, 2^32 / 100 and 2^32 (429,496, 42,949,672 and 4,294,967,296):
// it stays below each. The unit tests write all 10^6.
void write_decimals(char* out, std::uint64_t millionths) {
    assert(millionths < 1000000);
    std::uint64_t pairs = millionths * (UINT32_MAX / 10000 + 1);
    for (int i = 0; i < 3; ++i) {
        std::memcpy(out + 2 * i, digit_pairs.chars + 2 * (pairs >> 32), 2);
        pairs = (pairs & UINT32_MAX) * 100;
    }
}

// Each number below 1000 as its digits without leading zeros, then their
// count in the fourth byte: "7", "42", "295".
constexpr struct Bare_digits {
    char chars[1000][4];
    constexpr Bare_digits() : chars() {
        for (int i = 0; i < 1000; ++i) {
            const int count = i >= 100 ? 3 : i >= 10 ? 2 : 1;
            for (int k = 0, value = i; k < count; ++k, value /= 10) {
                chars[i][count - 1 - k] = static_cast<char>('0' + value % 10);
            }
            chars[i][3] = static_cast<char>(count);
        }
    }
} bare_digits;

// Each number below 1000 as exactly three digits, leading zeros and all, in
// four bytes, to be copied as one: "007", "042", "295".
constexpr struct Padded_digits {
    char chars[1000][4];
    constexpr Padded_digits() : chars() {
        for (int i = 0; i < 1000; ++i) {
            chars[i][0] = static_cast<char>('0' + i / 100);
            chars[i][1] = static_cast<char>('0' + i / 10 % 10);
            chars[i][2] = static_cast<char>('0' + i % 10);
        }
    }
} padded_digits;

// Writes `whole` at `out` and returns the end; a number below 1000 from the
// table, with a fourth byte behind it that the caller overwrites.
char* append_whole(char* out, std::uint64_t whole) {
    if (whole >= 1000) {
        return append_digits(out, whole);
    }
    std::memcpy(out, bare_digits.chars[whole], 4);
    return out + bare_digits.chars[whole][3];
}

// The everyday path's range, as the exponent of v = mantissa * 2^exponent
// with 2^52 <= mantissa < 2^53: 2^-11 <= v < 2^43, which holds every everyday
// result; and the most that it scales 10^6 by (b below).
constexpr int everyday_exponent_min = -63;
constexpr int everyday_exponent_max = -10;
constexpr int everyday_scale_max = 44;
// The bounds that the comment below derives, as the compiler checks them.
static_assert(64 + everyday_exponent_min >= 1, "b = 64 + exponent is at least 1");
static_assert(everyday_scale_max <= 64 + everyday_exponent_max, "a = 64 + exponent - b >= 0");
static_assert((UINT64_MAX >> everyday_scale_max) >= 1000000, "10^6 << b < 2^64");
static_assert(53 + (64 + everyday_exponent_max - everyday_scale_max) <= 63, "mantissa << a < 2^63");
static_assert(everyday_exponent_max + 53 + 20 <= 63, "v * 10^6 + 1 < 2^63 (10^6 < 2^20)");

// format_result for a finite value whose magnitude v has 2^-11 <= v < 2^43;
// `out` is past the sign. Returns the end.
//
// v is mantissa * 2^exponent, 2^52 <= mantissa < 2^53, -63 <= exponent <= -10.
// Split 64 + exponent, from 1 to 54, into a + b with b at most 44 and a at
// most 10: then mantissa << a < 2^63 and 10^6 << b < 2^64 (10^6 * 2^44 is
// 1.76e19 against 2^64, 1.84e19), and their 128-bit product is exactly
// v * 10^6 * 2^64, without any rounding. Its high half is therefore the whole
// number of millionths, floor(v * 10^6), and its low half the rest as a
// binary fraction, exact too: the rest is at least a half, the rounding's
// halfway point, exactly when the low half's top bit is set. Adding that bit
// rounds to nearest with halfway cases up, which on the magnitude is away
// from zero; the sum stays below 2^43 * 10^6 + 1 < 2^63.
char* format_everyday(char* out, std::uint64_t mantissa, int exponent) {
    assert(exponent >= everyday_exponent_min && exponent <= everyday_exponent_max);
    int b = 64 + exponent;
    if (b > everyday_scale_max) { // |value| of 2^33 and more
        mantissa <<= b - everyday_scale_max;
        b = everyday_scale_max;
    }
    const Uint128 product = multiply(mantissa, std::uint64_t{1000000} << b);
    const std::uint64_t millionths = product.high + (product.low >> 63);
    const std::uint64_t whole = millionths / 1000000;
    out = append_whole(out, whole);
    const auto decimals = static_cast<std::uint32_t>(millionths - whole * 1000000);
    *out = '.';
    // Four bytes a group: the fourth is overwritten by the next group, or
    // lies past the end, in the room the caller gives.
    std::memcpy(out + 1, padded_digits.chars[decimals / 1000], 4);
    std::memcpy(out + 4, padded_digits.chars[decimals % 1000], 4);
    return out + 7;
}

// format_result for every value the everyday path does not take, `out` past
// the sign; returns the end.
char* format_any(char* out, double value) {
    const Decoded d = decode(value);
    if (!d.finite) {
        out = d.mantissa == 0 ? append(out, "inf", 3) : append(out, "nan", 3);
        return out;
    }
    if (d.exponent > 0) {
        // 2^53 or more: a whole number.
        out = append_whole_number(out, d.mantissa, d.exponent);
        return append(out, ".000000", 7);
    }
    // value = whole + fraction / 2^shift, where fraction < 2^shift.
    const int shift = -d.exponent;
    std::uint64_t whole = 0;
    std::uint64_t millionths = 0;
    if (shift == 0) {
        whole = d.mantissa;
    } else if (shift < 74) {
        whole = shift < 64 ? d.mantissa >> shift : 0;
        const std::uint64_t fraction =
            shift < 64 ? d.mantissa & ((std::uint64_t{1} << shift) - 1) : d.mantissa;
        // fraction * 10^6 / 2^shift is the fraction in millionths, exactly;
        // as fraction < 2^53 and 10^6 < 2^20, the product fits 73 bits.
        // Write it q + r / 2^shift with r < 2^shift: the halfway point is
        // r = 2^(shift - 1), so r is at or above it exactly when bit
        // shift - 1 of the product is set. Adding that bit to q therefore
        // rounds to nearest with halfway cases up, which on the magnitude is
        // away from zero. q + 1 is at most 10^6, a carry into `whole`.
        const Uint128 scaled = multiply(fraction, 1000000);
        millionths = shift_right(scaled, shift) + (bit(scaled, shift - 1) ? 1 : 0);
        if (millionths == 1000000) {
            ++whole;
            millionths = 0;
        }
    }
    // A shift of 74 or more leaves both at 0: then fraction / 2^shift is below
    // 2^73 / 2^74, under half a millionth.
    out = append_digits(out, whole);
    *out++ = '.';
    write_decimals(out, millionths);
    return out + 6;
}

} // namespace

std::size_t format_halves(Halves halves, char* buffer) {
    assert(halves.count < std::uint64_t{1} << 53);
    *buffer = '-';
    char* const out = append_whole(buffer + (halves.negative ? 1 : 0), halves.count >> 1);
    std::memcpy(out, (halves.count & 1) != 0 ? ".500000" : ".000000", 8);
    return static_cast<std::size_t>(out + 7 - buffer);
}

std::size_t format_result_halves_first(double value, char* buffer) {
    Halves halves{};
    if (as_whole_halves(value, halves)) {
        return format_halves(halves, buffer);
    }
    return format_result(value, buffer);
}

std::size_t format_result(double value, char* buffer) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    *buffer = '-';
    char* out = buffer + (bits >> 63);
    // The everyday path's exponents, biased, read straight from the bits as
    // one range check: decode would put its tests for infinities and
    // subnormals before every result.
    constexpr std::uint32_t everyday_biased_min = everyday_exponent_min + 1075;
    constexpr std::uint32_t everyday_biased_max = everyday_exponent_max + 1075;
    const auto biased = static_cast<std::uint32_t>(bits >> 52 & 0x7FF);
    if (biased - everyday_biased_min <= everyday_biased_max - everyday_biased_min) [[likely]] {
        const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1}
                                                                                     << 52;
        const int exponent = static_cast<int>(biased) - 1075;
        return static_cast<std::size_t>(format_everyday(out, mantissa, exponent) - buffer);
    }
    return static_cast<std::size_t>(format_any(out, value) - buffer);
}
