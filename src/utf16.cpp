/*
 * Decodes UTF-8 one sequence at a time: the lead byte fixes the length, continuation bytes fill in
 * the code point, and range checks then accept it or replace one byte. Cutting relies on the same
 * continuation-byte test to step back to a lead. No state is kept between calls.
 */
#include "utf16.hpp"

#include <cassert>

namespace {

constexpr char16_t replacement = 0xFFFD;

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Returns the length of the sequence that `lead` begins, or 0 if none.
std::size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    // C0 and C1 are left out: they could begin only overlong forms of code points below 0x80.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

} // namespace

std::size_t utf8_to_utf16(const char* bytes, std::size_t size, char16_t* units) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t written = 0;
    std::size_t i = 0;
    while (i < size) {
        const std::size_t length = sequence_length(in[i]);
        constexpr unsigned lead_bits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
        char32_t code_point = in[i] & lead_bits[length];
        // Testing the length against `size` first keeps in[i + k] below within the input.
        bool well_formed = length != 0 && i + length <= size;
        for (std::size_t k = 1; well_formed && k < length; ++k) {
            well_formed = is_continuation(in[i + k]);
            code_point = (code_point << 6) | (in[i + k] & 0x3F);
        }
        constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (well_formed && (code_point < smallest[length] || code_point > 0x10FFFF ||
                            (code_point >= 0xD800 && code_point <= 0xDFFF))) {
            well_formed = false;
        }
        if (!well_formed) {
            units[written++] = replacement;
            // Only one byte is passed over, so a valid character right after a broken sequence is
            // still decoded.
            ++i;
            continue;
        }
        if (code_point >= 0x10000) {
            code_point -= 0x10000;
            // U+1F600 less 0x10000 is 0xF600: its top ten bits, 0x3D, give D83D and its low ten,
            // 0x200, give DE00.
            units[written++] = static_cast<char16_t>(0xD800 + (code_point >> 10));
            units[written++] = static_cast<char16_t>(0xDC00 + (code_point & 0x3FF));
        } else {
            units[written++] = static_cast<char16_t>(code_point);
        }
        i += length;
    }
    return written;
}

// Steps back from `limit` while the byte there is a continuation. A limit equal to `size` is
// returned at once, and position 0 is not tried, so a nonzero limit never gives 0.
std::size_t utf8_cut(const char* bytes, std::size_t size, std::size_t limit) {
    assert(limit <= size);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    // A sequence is at most four bytes, so its lead is at most three back.
    for (std::size_t cut = limit; cut < size && cut > 0 && limit - cut < 4; --cut) {
        if (!is_continuation(in[cut])) {
            return cut;
        }
    }
    return limit;
}
