// The full 128-bit product of two 64-bit integers, which the formatter's
// exact scaling needs.
#pragma once

#include <cstdint>

struct Uint128 {
    std::uint64_t high;
    std::uint64_t low;
};

// Returns a * b exactly, from four 32-bit products: what a target whose
// compiler has no 128-bit type (i686, 32-bit Windows) uses. Built on every
// target, so that every suite holds it against the 128-bit product.
//   2^32 * 2^32            -> {1, 0}
//   (2^64 - 1) * (2^64 - 1) -> {2^64 - 2, 1}
constexpr Uint128 multiply_by_pieces(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a_low = a & 0xFFFFFFFF, a_high = a >> 32;
    const std::uint64_t b_low = b & 0xFFFFFFFF, b_high = b >> 32;
    const std::uint64_t low_low = a_low * b_low;
    const std::uint64_t high_low = a_high * b_low;
    const std::uint64_t low_high = a_low * b_high;
    // Below 3 * 2^32: the three terms of bits 32 to 63, with their carries.
    const std::uint64_t middle =
        (low_low >> 32) + (high_low & 0xFFFFFFFF) + (low_high & 0xFFFFFFFF);
    return {a_high * b_high + (high_low >> 32) + (low_high >> 32) + (middle >> 32),
            (middle << 32) | (low_low & 0xFFFFFFFF)};
}

// Returns a * b exactly: one instruction where the compiler has a 128-bit
// type, else multiply_by_pieces.
inline Uint128 multiply(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
    __extension__ typedef unsigned __int128 Product;
    const Product product = static_cast<Product>(a) * b;
    return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
    return multiply_by_pieces(a, b);
#endif
}
