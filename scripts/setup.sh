#!/usr/bin/env bash
# Installs the Debian packages that sightcalc needs, on Debian 12, 13 or
# unstable, amd64 or arm64:
#   scripts/setup.sh           what building needs
#   scripts/setup.sh --tests   also what every test suite needs (scripts/check.sh)
# The one list of them; the README's commands, scripts/check.sh's hints and CI
# use it. Runs apt-get as root, through sudo for anyone else.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"
take_options --tests 0 "$@"

build_packages=(cmake ninja-build g++)
test_packages=(
  python3 libgtest-dev libgmock-dev googletest time # the native suite
  locales groff man-db                              # the Korean locale, the man pages
  clang libclang-rt-dev                             # the fuzzer
  libbenchmark-dev valgrind                         # the benchmarks
  gcovr                                             # the coverage report
  g++-mingw-w64-i686-posix                          # the Windows build
  g++-s390x-linux-gnu qemu-user                     # s390x, and arm64, under qemu
  git dpkg-dev file fakeroot lintian diffoscope-minimal # the release packages
  debootstrap                                       # a Debian 11 root for the tarball
)
foreign_architectures=()
case $(host_architecture) in
  amd64)
    test_packages+=(
      wine wine32:i386      # the Windows suite: wine runs i386 code
      xvfb xdotool          # and a console window of its, keys typed into it
      g++-aarch64-linux-gnu # the arm64 suite and packages, cross-built
      libc6:arm64           # what the arm64 package depends on
      g++-i686-linux-gnu    # the 32-bit x86 suite, run on the 64-bit kernel
    )
    foreign_architectures=(i386 arm64)
    ;;
  arm64) ;; # the native g++ builds the arm64 suite; no i386 code runs here
  *) echo "note: scripts/setup.sh knows amd64 and arm64; some suites may not install here" >&2 ;;
esac

case "${1:-}" in
  "") packages=("${build_packages[@]}") ;;
  --tests) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac

run() { as_root env DEBIAN_FRONTEND=noninteractive "$@"; }

if [[ "${1:-}" == --tests ]]; then
  for architecture in "${foreign_architectures[@]}"; do
    run dpkg --add-architecture "$architecture"
  done
fi
run apt-get update -q
run apt-get install -y -q --no-install-recommends "${packages[@]}"

if [[ "${1:-}" == --tests ]]; then
  # The Korean UTF-8 locale, in which the Windows console test runs wine.
  if ! locale -a 2>/dev/null | grep -qix 'ko_KR\.utf-\?8'; then
    run sed -i 's/^# *\(ko_KR\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    run locale-gen
  fi
fi
