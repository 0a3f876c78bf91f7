#!/usr/bin/env bash
# Builds the calculator and runs every test: the native suite, the native
# suite again under AddressSanitizer and UndefinedBehaviorSanitizer, a replay
# of the fuzz corpus, a build of the benchmarks (not run: timings are not
# tests), the arm64 suite under qemu, the s390x canary (big-endian) under
# qemu, the 32-bit x86 suite, the 32-bit Windows suite under wine, the
# tarball's program in a Debian 11 root, and two builds of the release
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

# Where Debian keeps what a suite needs, whatever the release.
multiarch=$(gcc -dumpmachine 2>/dev/null || echo x86_64-linux-gnu)
fuzzer_runtime=$(clang++ -print-resource-dir 2>/dev/null || true)/lib/linux/libclang_rt.fuzzer-x86_64.a
[[ -e "$fuzzer_runtime" ]] || fuzzer_runtime=$(clang++ -print-runtime-dir 2>/dev/null || true)/libclang_rt.fuzzer.a

cmake --workflow --preset check
run_suite sanitize "g++" g++
run_suite fuzz "clang libclang-rt-dev" clang++ "$fuzzer_runtime"
run_suite bench "libbenchmark-dev" "/usr/lib/$multiarch/cmake/benchmark/benchmarkConfig.cmake"
run_suite aarch64 "g++-aarch64-linux-gnu qemu-user" aarch64-linux-gnu-g++ qemu-aarch64
run_suite s390x "g++-s390x-linux-gnu qemu-user" s390x-linux-gnu-g++ qemu-s390x
run_suite i686 "g++-i686-linux-gnu" i686-linux-gnu-g++
run_suite win32 "g++-mingw-w64-i686-posix wine wine32:i386 (after dpkg --add-architecture i386)" \
  i686-w64-mingw32-g++-posix wine wineserver
run_suite scripts/check_old_linux.sh "debootstrap dpkg-dev" debootstrap dpkg-shlibdeps
run_suite scripts/check_reproducible.sh \
  "git dpkg-dev lintian g++-mingw-w64-i686-posix g++-aarch64-linux-gnu libc6:arm64" \
  git dpkg-shlibdeps lintian i686-w64-mingw32-g++-posix aarch64-linux-gnu-g++ \
  /usr/lib/aarch64-linux-gnu/libc.so.6
