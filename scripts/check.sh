#!/usr/bin/env bash
# Builds the calculator and runs every test suite this machine can run: the
# transcripts against the tests' own session model, the fault script's
# anchors, the native suite, the native suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, a replay of the fuzz corpus, a build of the
# benchmarks and a quick run of the bench's script (its timings are no test),
# the arm64 suite and the s390x canary (big-endian) under qemu, the 32-bit x86
# suite, the 32-bit Windows suite under wine, the suites that once broke there
# again in a folder whose name holds a space and Hangul, the tarball's program
# in a Debian 11 root, and two builds of the release packages that must come
# out byte for byte the same.
#
#   scripts/check.sh                 every suite; a skipped one fails the run
#   scripts/check.sh --allow-skips   a suite whose tools are missing is only named
#
# Ends with one summary: each suite passed, failed, skipped (and why), or not
# available on this machine's architecture (which fails nothing: an arm64
# machine runs no i386 code, so neither wine nor the i686 suite). Where
# LeakSanitizer cannot run (an arm64 machine emulated by qemu-user), the
# sanitize and fuzz suites run without leak detection, and say so there.
# scripts/setup.sh --tests installs what every suite needs.
set -uo pipefail
cd "$(dirname "$0")/.." || exit
# shellcheck source=scripts/lib.sh
source scripts/lib.sh
take_options --allow-skips 0 "$@"

allow_skips=false
case "${1:-}" in
  "") ;;
  --allow-skips) allow_skips=true ;;
  *) echo "usage: $0 [--allow-skips]" >&2; exit 2 ;;
esac

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# have REQUIREMENT: whether this machine has it. A requirement is a command,
# a path, or one of the names below.
have() {
  case $1 in
    root) can_be_root ;;
    wineserver) find_wineserver >/dev/null ;;
    debootstrap) command -v debootstrap >/dev/null || [[ -x /usr/sbin/debootstrap ]] ;;
    libbenchmark) compgen -G '/usr/lib/*/cmake/benchmark/benchmarkConfig.cmake' >/dev/null ;;
    libFuzzer) # clang's runtime for -fsanitize=fuzzer, wherever this release keeps it
      echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
        clang++ -fsanitize=fuzzer -x c++ - -o "$scratch/fuzzer" >/dev/null 2>&1 ;;
    /*) [[ -e $1 ]] ;;
    *) command -v "$1" >/dev/null ;;
  esac
}

results=()
failed=0
skipped=0

# suite NAME "REQUIREMENTS" COMMAND...: runs COMMAND if every requirement is there.
suite() {
  local name=$1 requirement missing=()
  for requirement in $2; do
    have "$requirement" || missing+=("$requirement")
  done
  shift 2
  if ((${#missing[@]} != 0)); then
    local why="missing ${missing[*]}"
    [[ " ${missing[*]} " == *" root "* ]] && why="needs root (chroot): run as root or with sudo"
    results+=("skipped      $name: $why")
    skipped=$((skipped + 1))
    return
  fi
  echo "=== $name" >&2
  if "$@"; then
    results+=("passed       $name")
  else
    results+=("FAILED       $name")
    failed=$((failed + 1))
  fi
}

# not_here NAME WHY: a suite that this machine's architecture cannot run.
not_here() {
  results+=("not here     $1: $2")
}

workflow() { cmake --workflow --preset "$1"; }

# Whether LeakSanitizer can run here: it stops any program traced by ptrace,
# as qemu-user's emulation of a whole machine does. A probe that does not
# build decides nothing.
leak_detection_runs() {
  echo 'int main() { return 0; }' |
    g++ -fsanitize=address -x c++ - -o "$scratch/leak_probe" >/dev/null 2>&1 || return 0
  local said
  said=$(ASAN_OPTIONS=detect_leaks=1 "$scratch/leak_probe" 2>&1) || [[ $said != *LeakSanitizer* ]]
}

architecture=$(host_architecture)
runs_i386=false
[[ $architecture == amd64 ]] && runs_i386=true

suite transcripts "python3" python3 tests/support/update_transcripts.py --check
suite "fault anchors" "python3" python3 scripts/mutants.py --list >/dev/null
suite check "cmake ninja g++ python3" workflow check
asan_options=detect_leaks=1
without_leaks=""
if ! leak_detection_runs; then
  asan_options=detect_leaks=0
  without_leaks=" (without leak detection: LeakSanitizer cannot run on this machine)"
fi
# Handed on whatever they are: the sanitize and fuzz test presets put them
# last, where they take precedence, and their tests check that they came.
export SIGHTCALC_ASAN_OPTIONS=$asan_options
suite "sanitize$without_leaks" "cmake ninja g++ python3" workflow sanitize
suite "fuzz$without_leaks" "cmake ninja clang++ libFuzzer" workflow fuzz
suite bench "cmake ninja g++ python3 libbenchmark valgrind /usr/bin/time" workflow bench
suite aarch64 "aarch64-linux-gnu-g++ qemu-aarch64" workflow aarch64
suite s390x "s390x-linux-gnu-g++ qemu-s390x" workflow s390x
if $runs_i386; then
  suite i686 "i686-linux-gnu-g++" workflow i686
  suite win32 "i686-w64-mingw32-g++-posix wine wineserver Xvfb xdotool" workflow win32
  suite "any folder" "cmake ninja g++ python3 dpkg-shlibdeps i686-w64-mingw32-g++-posix wine wineserver Xvfb xdotool" \
    scripts/check_any_folder.sh
else
  not_here i686 "runs i386 code, which this $architecture machine does not"
  suite "win32 build" "i686-w64-mingw32-g++-posix" workflow win32-build
  not_here "win32 tests" "wine runs i386 code, which this $architecture machine does not"
  suite "any folder" "cmake ninja g++ python3 dpkg-shlibdeps" scripts/check_any_folder.sh
fi
suite "Debian 11" "root debootstrap dpkg-shlibdeps" scripts/check_old_linux.sh
if [[ $architecture == amd64 ]]; then
  suite reproducible \
    "git dpkg-shlibdeps lintian fakeroot i686-w64-mingw32-g++-posix aarch64-linux-gnu-g++ /usr/lib/aarch64-linux-gnu/libc.so.6" \
    scripts/check_reproducible.sh
else
  not_here reproducible "the release artifacts are built on amd64 (scripts/release.sh)"
fi

echo
echo "Suites:"
printf '  %s\n' "${results[@]}"
if ((failed != 0)); then
  echo "$failed suites failed."
  exit 1
fi
if ((skipped != 0)); then
  echo "$skipped suites were skipped: scripts/setup.sh --tests installs what they need."
  if ! $allow_skips; then
    echo "A skipped suite is no pass: install what it needs, or accept it with --allow-skips."
    exit 1
  fi
fi
echo "Every suite that ran passed."
