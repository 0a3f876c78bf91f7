// Runs a check over a range of 64-bit indices on every core, with progress on
// standard error, for the exhaustive commands.
#pragma once

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

struct Exhaustive_totals {
    std::atomic<std::uint64_t> checked{0};
    std::atomic<std::uint64_t> mismatches{0};
    std::atomic<std::uint64_t> ties{0};
};

// Calls check(index, totals) for every index in [first, last), in blocks
// shared out among `threads` threads, and prints a progress line every ten
// seconds. A mismatch is the check's to count and, for the first few, print.
template <typename Check>
void run_exhaustively(std::uint64_t first, std::uint64_t last, unsigned threads,
                      Exhaustive_totals& totals, Check check) {
    constexpr std::uint64_t block = 1 << 20;
    std::atomic<std::uint64_t> next_block{first};
    std::atomic<bool> done{false};
    const auto start = std::chrono::steady_clock::now();
    auto seconds = [&start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::thread progress([&] {
        double shown = 0;
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (seconds() - shown >= 10) {
                shown = seconds();
                std::fprintf(stderr,
                             "%.0f s: %" PRIu64 " of %" PRIu64 " checked, %" PRIu64 " mismatches\n",
                             shown, totals.checked.load(), last - first, totals.mismatches.load());
            }
        }
    });
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (;;) {
                const std::uint64_t from = next_block.fetch_add(block);
                if (from >= last) return;
                const std::uint64_t to = last - from < block ? last : from + block;
                for (std::uint64_t index = from; index < to; ++index) check(index, totals);
                totals.checked += to - from;
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    done = true;
    progress.join();
    std::printf("%" PRIu64 " checked in %.1f s on %u threads, %" PRIu64 " exact ties, %" PRIu64
                " mismatches\n",
                totals.checked.load(), seconds(), threads, totals.ties.load(),
                totals.mismatches.load());
}

// The CPUs this process may run on: under a narrower affinity (taskset, a
// container's share), fewer than the machine has.
inline unsigned thread_count() {
#ifdef __linux__
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    }
#endif
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : count;
}
