// Prints the detection distance of every everyday pair, sight from -10,000 to
// 1,000,000 and camouflage from -1,000 to 1,000 (2,021,012,001 pairs), and
// compares each with the exact reference.
//
//   everyday_distances [count]    the first `count` pairs only; all by default
#include <cstdint>
#include <cstdlib>

#include "exhaustive.hpp"
#include "support/exact_reference.hpp"
#include "support/printed_check.hpp"
#include "visibility.hpp"

namespace {

constexpr std::int64_t lowest_sight = -10000, highest_sight = 1000000;
constexpr std::int64_t lowest_camouflage = -1000, highest_camouflage = 1000;
constexpr std::uint64_t camouflages = highest_camouflage - lowest_camouflage + 1;
constexpr std::uint64_t pairs = (highest_sight - lowest_sight + 1) * camouflages;

} // namespace

int main(int argc, char** argv) {
    const std::uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : pairs;
    const auto check = [](std::uint64_t index, Exhaustive_totals& t) {
        const auto sight = static_cast<std::int32_t>(
            lowest_sight + static_cast<std::int64_t>(index / camouflages));
        const auto camouflage = static_cast<std::int32_t>(
            lowest_camouflage + static_cast<std::int64_t>(index % camouflages));
        char exact[exact::text_max];
        long ties = 0;
        const std::size_t exact_size = exact::distance_text(sight, camouflage, exact, ties);
        t.ties += static_cast<std::uint64_t>(ties);
        check_printed(t.mismatches, detection_distance(sight, camouflage), exact, exact_size,
                      "detection_distance(%d, %d)", static_cast<int>(sight),
                      static_cast<int>(camouflage));
    };
    Exhaustive_totals totals;
    run_exhaustively(0, count < pairs ? count : pairs, thread_count(), totals, check);
    return totals.mismatches == 0 ? 0 : 1;
}
