// A double as the tests compare it: bit for bit, so that -0.0 is not 0.0,
// and shown with 17 significant digits and in hex, so that two doubles one
// unit in the last place apart never read as the same number.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <ostream>

struct Exactly {
    double value;
};

inline bool operator==(Exactly a, Exactly b) {
    return std::bit_cast<std::uint64_t>(a.value) == std::bit_cast<std::uint64_t>(b.value);
}

// GoogleTest's printer for a failed comparison.
inline void PrintTo(Exactly shown, std::ostream* out) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g (%a)", shown.value, shown.value);
    *out << text;
}
