// Prints the camouflage per bush of every 32-bit sight and compares each with
// the exact text made from integers alone: (sight - 50) halved, then
// ".000000" or ".500000".
//
//   every_sight_bush [count]     the first `count` sights from INT32_MIN; all 2^32 by default
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "exhaustive.hpp"
#include "result_format.hpp"
#include "support/exact_reference.hpp"
#include "visibility.hpp"

int main(int argc, char** argv) {
    const std::uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : std::uint64_t{1} << 32;
    Exhaustive_totals totals;
    run_exhaustively(0, count, thread_count(), totals, [](std::uint64_t index, Exhaustive_totals& t) {
        const auto sight = static_cast<std::int32_t>(static_cast<std::int64_t>(index) + INT32_MIN);
        char printed[result_chars_max + 1];
        char exact[exact::text_max + 1];
        const std::size_t size = format_result(camouflage_per_bush(sight), printed);
        const std::size_t exact_size = exact::bush_text(sight, exact);
        if (size != exact_size || std::memcmp(printed, exact, size) != 0) {
            printed[size] = exact[exact_size] = '\0';
            char what[48];
            std::snprintf(what, sizeof what, "camouflage_per_bush(%d)", static_cast<int>(sight));
            report_mismatch(t, what, printed, exact);
        }
    });
    return totals.mismatches == 0 ? 0 : 1;
}
