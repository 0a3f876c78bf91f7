// Computes the result of every everyday pair, sight from -10,000 to 1,000,000
// and camouflage from -1,000 to 1,000 (2,021,012,001 pairs), for every item
// that reads two numbers or more (the detection distance; a third number and
// on are the second's), and compares each, its double and its printed
// digits, with the exact reference.
//
//   everyday_distances [count]    the first `count` pairs only; all by default
#include <array>
#include <cstdint>
#include <cstdlib>

#include "exhaustive.hpp"
#include "support/printed_check.hpp"
#include "support/texts.hpp"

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
        std::array<std::int32_t, expected::inputs_max> inputs;
        inputs.fill(camouflage);
        inputs[0] = sight;
        for (const expected::Item& item : expected::items_utf8) {
            if (item.prompt_count < 2) continue;
            long ties = 0;
            char exact_text[exact::text_max];
            check_result(t.mismatches, item.number, inputs.data(), item.prompt_count, ties,
                         exact_text);
            if (ties != 0) t.ties += static_cast<std::uint64_t>(ties); // shared: touched seldom
        }
    };
    Exhaustive_totals totals;
    run_exhaustively(0, count < pairs ? count : pairs, thread_count(), totals, check);
    return totals.mismatches == 0 ? 0 : 1;
}
