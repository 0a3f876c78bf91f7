#!/usr/bin/env bash
# Builds the calculator and the stdio yardstick in Release and prints the
# side-by-side table, then the formatter and reader micro-benchmarks:
#   scripts/bench.sh            prints them
#   scripts/bench.sh --readme   also writes the table into README.md's benchmark
# Needs valgrind, GNU time (package time) and libbenchmark-dev.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib.sh
source scripts/lib.sh
take_options --readme 0 "$@"

# Configured and built without the bench workflow's tests, one of which holds
# README.md's table to this program: the table is taken first, then checked.
cmake --preset bench
cmake --build --preset bench
python3 bench/run_bench.py build/bench ${1:+--readme README.md}
ctest --preset bench
build/bench/bench/micro_bench
