// The checks that the exactness tests share: the program's result, as a
// double and as printed, against the exact reference, with a report of the
// first few mismatches.
#pragma once

#include <atomic>
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "result_format.hpp"
#include "support/exact_reference.hpp"
#include "support/program_items.hpp"

// Compares the `size` chars `printed` with the `exact_size` bytes of `exact`.
// A mismatch is counted and, for the first 20, printed with the call that
// gave the value, written by printf from `call` and `inputs`.
template <typename... Inputs>
void check_text(std::atomic<std::uint64_t>& mismatches, const char* printed, std::size_t size,
                const char* exact, std::size_t exact_size, const char* call, Inputs... inputs) {
    if (size == exact_size && std::memcmp(printed, exact, size) == 0) {
        return;
    }
    static std::mutex printing;
    if (mismatches.fetch_add(1) < 20) {
        const std::lock_guard<std::mutex> lock(printing);
        std::printf("MISMATCH ");
        std::printf(call, inputs...);
        std::printf(": printed %.*s, exact %.*s\n", static_cast<int>(size), printed,
                    static_cast<int>(exact_size), exact);
    }
}

// Formats `value` as the program does and checks it against `exact`, as
// check_text does.
template <typename... Inputs>
void check_printed(std::atomic<std::uint64_t>& mismatches, double value, const char* exact,
                   std::size_t exact_size, const char* call, Inputs... inputs) {
    char printed[result_chars_max];
    check_text(mismatches, printed, format_result(value, printed), exact, exact_size, call,
               inputs...);
}

// Checks item `item`'s result on `inputs` (`count` numbers, in prompt order)
// as the program computes it against the exact reference: first the double
// it returns, bit for bit, which every evaluation the build must keep out
// changes somewhere even where it prints the same digits; then its printed
// digits, by each formatter. Counts a mismatch once, and the result's exact ties in `ties`.
// Returns the exact text's size, its chars in `exact_text` (text_max).
inline std::size_t check_result(std::atomic<std::uint64_t>& mismatches, int item,
                                const std::int32_t* inputs, std::size_t count, long& ties,
                                char* exact_text) {
    const double value = expected::program_result(item, inputs);
    const exact::Rounded strict = exact::result(item, inputs);
    const std::size_t exact_size = exact::six_decimals(strict, exact_text, ties);
    // The reference's strict result has at most 53 bits, and lies in the
    // range of normal doubles: as a double it is exact, its zero signed as
    // binary64's. The two are compared bit for bit, so that -0.0 is not 0.0.
    const double magnitude = std::ldexp(static_cast<double>(strict.mantissa), strict.exponent);
    const double exact_value = strict.negative ? -magnitude : magnitude;
    const bool same_double =
        std::bit_cast<std::uint64_t>(value) == std::bit_cast<std::uint64_t>(exact_value);
    // Printed by both of the menu loop's formatters, which must agree on any
    // double: the general one, and the one that takes a whole number of
    // halves quickly and checks that it has one.
    char printed[result_chars_max], quick[result_chars_max];
    const std::size_t size = format_result(value, printed);
    const std::size_t quick_size = format_result_halves_first(value, quick);
    if (same_double && size == exact_size && std::memcmp(printed, exact_text, size) == 0 &&
        quick_size == exact_size && std::memcmp(quick, exact_text, quick_size) == 0) {
        return exact_size;
    }
    char call[96];
    int at = std::snprintf(call, sizeof call, "item %d on", item);
    for (std::size_t i = 0; i < count && at > 0 && static_cast<std::size_t>(at) < sizeof call;
         ++i) {
        at += std::snprintf(call + at, sizeof call - static_cast<std::size_t>(at), " %d",
                            static_cast<int>(inputs[i]));
    }
    if (!same_double) {
        static std::mutex printing;
        if (mismatches.fetch_add(1) < 20) {
            const std::lock_guard<std::mutex> lock(printing);
            std::printf("MISMATCH %s: returned %.17g (%a), exact %.17g (%a)\n", call, value, value,
                        exact_value, exact_value);
        }
        return exact_size;
    }
    if (size != exact_size || std::memcmp(printed, exact_text, size) != 0) {
        check_text(mismatches, printed, size, exact_text, exact_size, "format_result of %s", call);
    } else {
        check_text(mismatches, quick, quick_size, exact_text, exact_size,
                   "format_result_halves_first of %s", call);
    }
    return exact_size;
}
