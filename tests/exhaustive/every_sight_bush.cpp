// Computes the result of every item that reads one number (the camouflage per
// bush) for every 32-bit sight, and compares its double and its printed
// digits with the exact reference; the bush's digits also as the menu loop
// takes them from twice the double where the factor gives whole halves
// (format_halves).
//
//   every_sight_bush [count]     the first `count` sights from INT32_MIN; all 2^32 by default
#include <cstdint>
#include <cstdlib>

#include "exhaustive.hpp"
#include "support/printed_check.hpp"
#include "support/texts.hpp"
#include "visibility.hpp"

int main(int argc, char** argv) {
    const std::uint64_t count =
        argc > 1 ? std::strtoull(argv[1], nullptr, 10) : std::uint64_t{1} << 32;
    const auto check = [](std::uint64_t index, Exhaustive_totals& t) {
        const auto sight = static_cast<std::int32_t>(static_cast<std::int64_t>(index) + INT32_MIN);
        // As many numbers as any item reads, the first the sight: the call of
        // an item's function is made for every item.
        const std::int32_t inputs[expected::inputs_max] = {sight};
        char exact[exact::text_max];
        std::size_t exact_size = 0;
        for (const expected::Item& item : expected::items_utf8) {
            if (item.prompt_count != 1) continue;
            long ties = 0;
            char other[exact::text_max];
            const bool bush = item.number == expected::bush_item;
            const std::size_t size =
                check_result(t.mismatches, item.number, inputs, 1, ties, bush ? exact : other);
            if (ties != 0) t.ties += static_cast<std::uint64_t>(ties); // shared: touched seldom
            if (bush) exact_size = size;
        }
        if constexpr (bush_results_are_halves) {
            const double bush = camouflage_per_bush(sight);
            char printed[result_chars_max];
            check_text(t.mismatches, printed,
                       format_halves(static_cast<std::int64_t>(bush * 2), printed), exact,
                       exact_size, "format_halves(2 * camouflage_per_bush(%d))",
                       static_cast<int>(sight));
        }
    };
    Exhaustive_totals totals;
    run_exhaustively(0, count, thread_count(), totals, check);
    return totals.mismatches == 0 ? 0 : 1;
}
