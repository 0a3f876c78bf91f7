#!/usr/bin/env bash
# Fuzzes whole sessions for as long as asked: scripts/fuzz.sh [seconds]
# (default 600). It starts from fuzz/corpus and the recorded sessions' inputs
# in tests/sessions; new inputs that add coverage go to build/fuzz/corpus, and
# a crash leaves its input in build/fuzz/ as crash-*. Needs clang and
# libclang-rt-dev (scripts/setup.sh --tests).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib.sh
source scripts/lib.sh
take_options "" 1 "$@"

seconds=${1-600} # given, it must be a whole number, even if empty
if [[ ! $seconds =~ ^[0-9]+$ ]]; then
  { echo "fuzz.sh: $seconds is no number of seconds"; script_usage; } >&2
  exit 2
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mkdir -p build/fuzz/corpus
cd build/fuzz
exec ./fuzz/session_fuzzer -max_total_time="$seconds" -print_final_stats=1 \
  -max_len=4096 corpus ../../fuzz/corpus ../../tests/sessions
