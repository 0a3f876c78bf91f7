// Checks the printed results of both formulas against the exact reference
// (support/exact_reference.hpp) on random and extreme inputs.
//
//   differential_test [cases]      (default 100000)
#include <atomic>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "support/exact_reference.hpp"
#include "support/printed_check.hpp"
#include "support/texts.hpp"
#include "visibility.hpp"

int main(int argc, char** argv) {
    const long cases = argc > 1 ? std::atol(argv[1]) : 100000;
    // The seed is fixed, so a run with the same standard library and count draws the same cases
    // again.
    std::mt19937_64 random(0x5167'4c61'6c63);
    std::uniform_int_distribution<std::int32_t> any(INT32_MIN, INT32_MAX);
    std::uniform_int_distribution<std::int32_t> everyday(-100, 1000);
    std::uniform_int_distribution<int> kind(0, 3);
    std::uniform_real_distribution<double> tie_magnitude(0x1p44, 0x1p46);
    long ties = 0;
    long checked = 0;
    long aimed = 0; // at ties
    long aimed_ties = 0;
    std::atomic<std::uint64_t> mismatches{0};

    auto check = [&](std::int32_t sight, std::int32_t camouflage) {
        // The array does not hide the namespace of the same name: before `::`, lookup passes over
        // variables. Both formulas' reference texts use it in turn.
        char exact[exact::text_max];
        check_printed(mismatches, detection_distance(sight, camouflage), exact,
                      exact::distance_text(sight, camouflage, exact, ties),
                      "detection_distance(%" PRId32 ", %" PRId32 ")", sight, camouflage);
        check_printed(mismatches, camouflage_per_bush(sight), exact, exact::bush_text(sight, exact),
                      "camouflage_per_bush(%" PRId32 ")", sight);
        ++checked;
        if (checked % 100000000 == 0) {
            std::fprintf(stderr, "%ld cases, %" PRIu64 " mismatches\n", checked, mismatches.load());
        }
    };

    // The extremes, against a spread of camouflages.
    const std::int32_t camouflages[] = {INT32_MIN, INT32_MIN + 1, -100, -1,       0, 1, 7, 50,
                                        99,        100,           101,  INT32_MAX};
    // Up to INT32_MIN + 49, sight - 50 lies below INT32_MIN, so these sights would show a
    // subtraction done in 32 bits; the rest lie just past that edge.
    for (std::int64_t sight = INT32_MIN; sight <= INT32_MIN + 60; ++sight) {
        for (const std::int32_t camouflage : camouflages)
            check(static_cast<std::int32_t>(sight), camouflage);
    }
    for (const std::int32_t sight : {INT32_MAX, INT32_MAX - 1, 0, 49, 50, 51}) {
        for (const std::int32_t camouflage : camouflages) check(sight, camouflage);
    }

    // The fixed cases above, 73 * 0 aside, already count: 61 * 12 + 6 * 12 = 804, so a smaller
    // `cases` adds no random ones. Only `check` advances the count; an aimed draw that is rejected
    // just leads to another.
    while (checked < cases) {
        const std::int32_t sight = any(random);
        switch (kind(random)) {
        case 0: check(sight, any(random)); break;
        case 1: check(everyday(random), everyday(random)); break;
        case 2: check(everyday(random) * 1000, any(random)); break;
        default: {
            // Results of magnitude 2^44 to 2^46 are exact ties a quarter to a
            // half of the time: aim the camouflage there.
            const double above =
                static_cast<double>(std::int64_t{sight} - expected::distance_sight_floor);
            // Solves the formula for camouflage, leaving out the lone sight term, which is small
            // beside 2^44. With sight 2000000050 and magnitude 2^45, `above` is 2e9 and camouflage
            // about 1759218.6, cut to 1759218; the distance is then near -3.52e13.
            const double camouflage = tie_magnitude(random) * expected::camouflage_divisor / above;
            // The range is tested before the cast because converting a double outside the 32-bit
            // range is undefined. Sights within about 819,000 of the floor always fail here, as
            // they would need a larger camouflage.
            if (above != 0 && camouflage > INT32_MIN && camouflage < INT32_MAX) {
                const long ties_before = ties;
                check(sight, static_cast<std::int32_t>(camouflage));
                ++aimed;
                aimed_ties += ties - ties_before;
            }
        }
        }
    }
    std::printf("%ld cases, %ld of them exact ties, %" PRIu64 " mismatches\n", checked, ties,
                mismatches.load());
    // A run can fail without a mismatch: if a thousand or more aimed cases meet no tie, the aim no
    // longer reaches them and ties would go untested. Fewer aimed cases are too few to judge by.
    if (aimed >= 1000 && aimed_ties == 0) {
        std::printf("choose a new aim: no exact tie among %ld cases aimed at them\n", aimed);
        return 1;
    }
    return mismatches == 0 ? 0 : 1;
}
