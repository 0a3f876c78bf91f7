// The formatter and the number reader against the standard library's ways of
// doing the same work.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "read_number.hpp"
#include "result_format.hpp"
#include "visibility.hpp"

namespace {

// Everyday results of both formulas.
std::vector<double> everyday_results() {
    // The constant seed gives every formatter the same sequence of values within one build, so
    // their timings compare like with like.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> sight(0, 1000);
    std::uniform_int_distribution<int> camouflage(0, 100);
    std::vector<double> results(4096);
    for (std::size_t i = 0; i < results.size(); ++i) {
        // Indexes 0, 5, 10 and so on hold a per-bush result, the other four in five a distance.
        results[i] = i % 5 == 0 ? camouflage_per_bush(sight(random))
                                : detection_distance(sight(random), camouflage(random));
    }
    return results;
}

// Formats everyday results, one after another, with `format`.
template <typename Format> void format_bench(benchmark::State& state, Format format) {
    // Built before the timed loop, so drawing the numbers is not measured.
    const std::vector<double> results = everyday_results();
    char buffer[result_chars_max];
    std::size_t i = 0;
    for (auto _ : state) {
        // The index wraps from 4095 back to 0. The return type may differ between formatters, a
        // count or a pointer, since it is only kept alive here.
        benchmark::DoNotOptimize(format(results[i++ % results.size()], buffer));
        benchmark::ClobberMemory();
    }
}

// Each benchmark's least time, set here rather than by --benchmark_min_time,
// whose form changed (Google Benchmark 1.8 wants a unit, which 1.7 refuses).
constexpr double min_time_s = 0.2;

BENCHMARK_CAPTURE(format_bench, format_result, format_result)->MinTime(min_time_s);
BENCHMARK_CAPTURE(format_bench, snprintf("%.6f"), [](double value, char* buffer) {
    return std::snprintf(buffer, result_chars_max, "%.6f", value);
})->MinTime(min_time_s);
BENCHMARK_CAPTURE(format_bench, to_chars(fixed, 6), [](double value, char* buffer) {
    return std::to_chars(buffer, buffer + result_chars_max, value, std::chars_format::fixed, 6).ptr;
})->MinTime(min_time_s);

// Numbers as a session types them: one a line, up to four digits.
std::string typed_numbers() {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> value(0, 1000);
    std::string text;
    for (int i = 0; i < 100000; ++i) {
        text += std::to_string(value(random)) + "\n";
    }
    return text;
}

// The source holds the whole text from the start, so a request for more means the input has ended.
bool no_more_input(Byte_source&) { return false; }

void read_number_bench(benchmark::State& state) {
    const std::string text = typed_numbers();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::int64_t numbers = 0;
    for (auto _ : state) {
        Byte_source source = {bytes, bytes + text.size(), no_more_input, false};
        std::int32_t value = 0;
        while (read_number(source, value) == Read_status::number) {
            benchmark::DoNotOptimize(value);
            ++numbers;
        }
    }
    state.SetItemsProcessed(numbers);
}
BENCHMARK(read_number_bench)->Name("read_number")->MinTime(min_time_s);

void scanf_bench(benchmark::State& state) {
    std::string text = typed_numbers();
    std::int64_t numbers = 0;
    for (auto _ : state) {
        FILE* stream = fmemopen(text.data(), text.size(), "r");
        int value = 0;
        while (std::fscanf(stream, " %d", &value) == 1) {
            benchmark::DoNotOptimize(value);
            ++numbers;
        }
        std::fclose(stream);
    }
    state.SetItemsProcessed(numbers);
}
BENCHMARK(scanf_bench)->Name("fscanf(\" %d\")")->MinTime(min_time_s);

} // namespace

BENCHMARK_MAIN();
