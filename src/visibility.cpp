#include "visibility.hpp"

#include <cfloat>

// Every operation below must be rounded to binary64 before the next one: an
// x87 keeps doubles in 80-bit registers and prints wrong digits for some
// inputs (the unit tests search such inputs from the formula as it stands).
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error                                                                                             \
    "double arithmetic would be evaluated in a wider format (FLT_EVAL_METHOD is not 0), which prints wrong digits; on 32-bit x86, build with -msse2 -mfpmath=sse (as CMakeLists.txt does when the compiler targets __i386__)"
#endif

namespace {

// The type that every step of a formula is rounded to: binary64, and no wider.
using Step = double;

// Sight above `floor`, in 64 bits so that no 32-bit sight wraps; the
// conversion is exact since both are 32-bit and the magnitude stays below 2^32.
Step sight_above(std::int32_t sight, std::int32_t floor) {
    return static_cast<Step>(std::int64_t{sight} - floor);
}

} // namespace

double detection_distance(std::int32_t sight, std::int32_t camouflage) {
    // The share is divided out first and the product rounded on its own: the
    // printed digits depend on that order (see the build's -ffp-contract=off).
    const Step share = static_cast<Step>(camouflage) / camouflage_divisor;
    const Step hidden = share * sight_above(sight, distance_sight_floor);
    return static_cast<double>(static_cast<Step>(sight) - hidden);
}

double camouflage_per_bush(std::int32_t sight) {
    return static_cast<double>(sight_above(sight, bush_sight_floor) * bush_factor);
}
