// The check that the exactness tests share: the program's printed result
// against the exact text, with a report of the first few mismatches.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "result_format.hpp"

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
