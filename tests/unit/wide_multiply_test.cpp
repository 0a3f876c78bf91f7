/*
 * Checks 64×64-bit multiplication in two ways. A table of hand-picked operands with literal halves
 * needs no wider integer type, so it runs on every compiler. Where the compiler has a 128-bit
 * integer, seeded random operands are also compared with its product, and multiply is then held to
 * the same result as multiply_by_pieces.
 */
#include <cstdint>
#include <random>

#include <gtest/gtest.h>

#include "wide_multiply.hpp"

namespace {

struct Product_case {
    std::uint64_t a;
    std::uint64_t b;
    // The full product is high * 2^64 + low: 0xFFFFFFFFFFFFFFFF * 2 is 2^65 - 2, so high is 1 and
    // low is 0xFFFFFFFFFFFFFFFE.
    std::uint64_t high;
    std::uint64_t low;
};

// The pieces' edges: each one's top bit, a carry out of every 32-bit column,
// and the formatter's own operands (a mantissa times 10^6 shifted).
// clang-format off
constexpr Product_case product_cases[] = {
    //  a                    b                    high                 low
    {0x00000000FFFFFFFF, 0x00000000FFFFFFFF, 0x0000000000000000, 0xFFFFFFFE00000001},
    {0x0000000100000000, 0x0000000100000000, 0x0000000000000001, 0x0000000000000000},
    {0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFE, 0x0000000000000001},
    {0xFFFFFFFFFFFFFFFF, 0x0000000000000002, 0x0000000000000001, 0xFFFFFFFFFFFFFFFE},
    {0x001FFFFFFFFFFFFF, 0x3D09000000000000, 0x0007A11FFFFFFFFF, 0xC2F7000000000000},
    {0xFFFFFFFF00000000, 0x00000001FFFFFFFF, 0x00000001FFFFFFFD, 0x0000000100000000},
    {0x8000000000000000, 0x8000000000000000, 0x4000000000000000, 0x0000000000000000},
    {0x123456789ABCDEF0, 0x0FEDCBA987654321, 0x0121FA00AD77D742, 0x2236D88FE5618CF0},
    {0x00000000000F4240, 0x001FFFFFFFFFFFFF, 0x00000000000001E8, 0x47FFFFFFFFF0BDC0},
    {0x0000000000000000, 0xFFFFFFFFFFFFFFFF, 0x0000000000000000, 0x0000000000000000},
};
// clang-format on

TEST(MultiplyByPieces, GivesTheFullProductAtThePiecesEdges) {
    for (const Product_case& c : product_cases) {
        // Each row runs in both orders, since swapping the operands changes which pieces meet but
        // must not change the product.
        for (const auto& [a, b] : {std::pair{c.a, c.b}, std::pair{c.b, c.a}}) {
            const Uint128 product = multiply_by_pieces(a, b);
            EXPECT_EQ(product.high, c.high) << std::hex << a << " * " << b;
            EXPECT_EQ(product.low, c.low) << std::hex << a << " * " << b;
        }
    }
}

#if defined(__SIZEOF_INT128__)
TEST(MultiplyByPieces, AgreesWithThe128BitProduct) {
    // Operands of every width, so that each piece is now zero, now full.
    std::mt19937_64 random(20261225);
    for (int i = 0; i < 200000; ++i) {
        // The shift stays within 0 to 63, as shifting by 64 would be undefined; 0 keeps all the
        // bits, 63 leaves 0 or 1.
        const std::uint64_t a = random() >> (random() % 64);
        const std::uint64_t b = random() >> (random() % 64);
        // Widening a before multiplying keeps the high half; a plain 64-bit product would wrap.
        __extension__ const unsigned __int128 expected = static_cast<unsigned __int128>(a) * b;
        const Uint128 product = multiply_by_pieces(a, b);
        ASSERT_EQ(product.high, static_cast<std::uint64_t>(expected >> 64)) << a << " * " << b;
        ASSERT_EQ(product.low, static_cast<std::uint64_t>(expected)) << a << " * " << b;
        const Uint128 native = multiply(a, b);
        ASSERT_EQ(native.high, product.high);
        ASSERT_EQ(native.low, product.low);
    }
}
#endif

} // namespace
