#!/usr/bin/env bash
# Builds the calculator and runs every test: the native suite, the native
# suite again under AddressSanitizer and UndefinedBehaviorSanitizer, a replay
# of the fuzz corpus, a build of the benchmarks (not run: timings are not
# tests), the 32-bit Windows suite under wine, and two builds of the release
# packages that must come out byte for byte the same. A suite whose tools are
# missing is skipped with a note naming the packages (scripts/setup.sh --tests
# installs them all), except in CI (CI=true), where that fails.
set -euo pipefail
cd "$(dirname "$0")/.."

# run_suite NAME "PACKAGES" TOOL...: runs the workflow preset NAME, or the
# script NAME, if every TOOL is there.
run_suite() {
  local preset=$1 packages=$2 missing=()
  shift 2
  for tool in "$@"; do
    [[ -e "$tool" ]] || command -v "$tool" >/dev/null || missing+=("$tool")
  done
  if ((${#missing[@]} == 0)); then
    if [[ "$preset" == scripts/* ]]; then
      "$preset"
    else
      cmake --workflow --preset "$preset"
    fi
  elif [[ "${CI:-}" == true ]]; then
    echo "FAILED: the $preset suite needs ${missing[*]} (apt-get install $packages)" >&2
    exit 1
  else
    echo "SKIPPED: the $preset suite (missing ${missing[*]}); install: apt-get install $packages, or run scripts/setup.sh --tests"
  fi
}

cmake --workflow --preset check
run_suite sanitize "g++" g++
run_suite fuzz "clang libclang-rt-14-dev" clang++ \
  /usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a
run_suite bench "libbenchmark-dev" /usr/lib/x86_64-linux-gnu/cmake/benchmark/benchmarkConfig.cmake
run_suite win32 "g++-mingw-w64-i686-posix wine wine32:i386 (after dpkg --add-architecture i386)" \
  i686-w64-mingw32-g++-posix wine wineserver
run_suite scripts/check_reproducible.sh "git dpkg-dev lintian g++-mingw-w64-i686-posix" \
  git dpkg-shlibdeps lintian i686-w64-mingw32-g++-posix
