#include "visibility.hpp"

#include <cfloat>

// Every operation below must be rounded to binary64 before the next one: an
// x87 keeps doubles in 80-bit registers and prints wrong digits (981391, 875357
// gives -8589255746.370000, not -8589255746.369999).
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error                                                                                             \
    "double arithmetic would be evaluated in a wider format (FLT_EVAL_METHOD is not 0), which prints wrong digits; on 32-bit x86, build with -msse2 -mfpmath=sse (as CMakeLists.txt does when the compiler targets __i386__)"
#endif

namespace {

// Sight above the floor of 50, in 64 bits so that no 32-bit sight wraps; the
// conversion to double is exact since the magnitude stays below 2^32.
double sight_above_floor(std::int32_t sight) {
    return static_cast<double>(std::int64_t{sight} - 50);
}

} // namespace

double detection_distance(std::int32_t sight, std::int32_t camouflage) {
    // The share is divided out first and the product rounded on its own: the
    // printed digits depend on that order (see the build's -ffp-contract=off).
    const double share = static_cast<double>(camouflage) / 100.0;
    const double hidden = share * sight_above_floor(sight);
    return static_cast<double>(sight) - hidden;
}

double camouflage_per_bush(std::int32_t sight) { return sight_above_floor(sight) * 0.5; }
