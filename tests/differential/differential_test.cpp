// Checks every calculating item's results, the doubles the program returns
// and their printed digits, against the exact reference
// (support/exact_reference.hpp) on random and extreme inputs.
//
//   differential_test [cases]      (default 100000)
#include <array>
#include <atomic>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "support/printed_check.hpp"
#include "support/texts.hpp"

int main(int argc, char** argv) {
    const long cases = argc > 1 ? std::atol(argv[1]) : 100000;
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
    using Inputs = std::array<std::int32_t, expected::inputs_max>;

    // Every item on the same numbers, each taking as many as it reads;
    // the distance's exact ties are counted in `distance_ties` too.
    auto check = [&](const Inputs& inputs, long* distance_ties = nullptr) {
        for (const expected::Item& item : expected::items_utf8) {
            long found = 0;
            char exact_text[exact::text_max];
            check_result(mismatches, item.number, inputs.data(), item.prompt_count, found,
                         exact_text);
            ties += found;
            if (distance_ties != nullptr && item.number == expected::distance_item) {
                *distance_ties += found;
            }
        }
        ++checked;
        if (checked % 100000000 == 0) {
            std::fprintf(stderr, "%ld cases, %" PRIu64 " mismatches\n", checked, mismatches.load());
        }
    };
    const auto with_first = [](std::int32_t first, std::int32_t others) {
        Inputs inputs;
        inputs.fill(others);
        inputs[0] = first;
        return inputs;
    };

    // The extremes of the first number, against a spread of the others.
    const std::int32_t spread[] = {INT32_MIN, INT32_MIN + 1, -100, -1,       0, 1, 7, 50,
                                   99,        100,           101,  INT32_MAX};
    for (std::int64_t first = INT32_MIN; first <= INT32_MIN + 60; ++first) {
        for (const std::int32_t others : spread)
            check(with_first(static_cast<std::int32_t>(first), others));
    }
    for (const std::int32_t first : {INT32_MAX, INT32_MAX - 1, 0, 49, 50, 51}) {
        for (const std::int32_t others : spread) check(with_first(first, others));
    }

    while (checked < cases) {
        Inputs inputs;
        switch (kind(random)) {
        case 0:
            for (std::int32_t& input : inputs) input = any(random);
            break;
        case 1:
            for (std::int32_t& input : inputs) input = everyday(random);
            break;
        case 2:
            for (std::int32_t& input : inputs) input = any(random);
            inputs[0] = everyday(random) * 1000;
            break;
        default: {
            // Distances of magnitude 2^44 to 2^46 are exact ties a quarter to
            // a half of the time, where the formula allows them: aim the
            // camouflage there.
            const std::int32_t sight = any(random);
            const double above =
                static_cast<double>(std::int64_t{sight} - expected::distance_sight_floor);
            const double camouflage = tie_magnitude(random) * expected::camouflage_divisor / above;
            if (above == 0 || !(camouflage > INT32_MIN && camouflage < INT32_MAX)) continue;
            check(with_first(sight, static_cast<std::int32_t>(camouflage)), &aimed_ties);
            ++aimed;
            continue;
        }
        }
        check(inputs);
    }
    std::printf("%ld cases, %ld of them exact ties, %" PRIu64 " mismatches\n", checked, ties,
                mismatches.load());
    const char* const ties_impossible = exact::impossible("tie", expected::distance_item, -1);
    if (aimed >= 1000 && aimed_ties == 0 && ties_impossible == nullptr) {
        std::printf("choose a new aim: no exact tie among %ld cases aimed at them; or, where the "
                    "formula cannot give one, say why in IMPOSSIBLE in tests/support/texts.py\n",
                    aimed);
        return 1;
    }
    if (aimed_ties != 0 && ties_impossible != nullptr) {
        std::printf("the tests' model says no distance is an exact tie (%s), yet %ld are: mend "
                    "or remove that reason in IMPOSSIBLE in tests/support/texts.py\n",
                    ties_impossible, aimed_ties);
        return 1;
    }
    return mismatches == 0 ? 0 : 1;
}
