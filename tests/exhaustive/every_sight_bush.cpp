// Computes the result of every item that reads one number (the camouflage per
// bush) for every 32-bit sight, and compares its double and its printed
// digits with the exact reference, the digits by each of the menu loop's
// formatters: the general one, and the one that takes them from twice the
// double where that is a whole number (format_result_halves_first).
//
//   every_sight_bush [count]     the first `count` sights from INT32_MIN; all 2^32 by default
#include <cstdint>
#include <cstdlib>

#include "exhaustive.hpp"
#include "support/printed_check.hpp"
#include "support/texts.hpp"

int main(int argc, char** argv) {
    const std::uint64_t count =
        argc > 1 ? std::strtoull(argv[1], nullptr, 10) : std::uint64_t{1} << 32;
    const auto check = [](std::uint64_t index, Exhaustive_totals& t) {
        const auto sight = static_cast<std::int32_t>(static_cast<std::int64_t>(index) + INT32_MIN);
        // As many numbers as any item reads, the first the sight: the call of
        // an item's function is made for every item.
        const std::int32_t inputs[expected::inputs_max] = {sight};
        for (const expected::Item& item : expected::items_utf8) {
            if (item.prompt_count != 1) continue;
            long ties = 0;
            char exact[exact::text_max];
            check_result(t.mismatches, item.number, inputs, 1, ties, exact);
            if (ties != 0) t.ties += static_cast<std::uint64_t>(ties); // shared: touched seldom
        }
    };
    Exhaustive_totals totals;
    run_exhaustively(0, count, thread_count(), totals, check);
    return totals.mismatches == 0 ? 0 : 1;
}
