#!/usr/bin/env bash
# Installs the Debian packages that sightcalc needs, on Debian 12 or 13:
#   scripts/setup.sh           what building needs
#   scripts/setup.sh --tests   also what every test suite needs (scripts/check.sh)
# The one list of them; the README's commands and CI use it. Runs apt-get as
# root, through sudo for anyone else.
set -euo pipefail

build_packages=(cmake ninja-build g++)
test_packages=(
  python3 libgtest-dev libgmock-dev googletest time # the native suite
  locales groff man-db                              # the Korean locale, the man pages
  clang libclang-rt-dev                             # the fuzzer
  libbenchmark-dev valgrind                         # the benchmarks
  g++-mingw-w64-i686-posix wine wine32:i386         # the Windows suite
  g++-aarch64-linux-gnu g++-s390x-linux-gnu qemu-user # arm64 and s390x under qemu
  g++-i686-linux-gnu                                # the 32-bit x86 check
  libc6:arm64                                       # what the arm64 package depends on
  git dpkg-dev file fakeroot lintian diffoscope-minimal # the release packages
  debootstrap                                       # a Debian 11 root for the tarball
)

case "${1:-}" in
  "") packages=("${build_packages[@]}") ;;
  --tests) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  as_root=(sudo)
fi
run() { "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive "$@"; }

if [[ "${1:-}" == --tests ]]; then
  run dpkg --add-architecture i386  # wine32
  run dpkg --add-architecture arm64 # libc6:arm64
fi
run apt-get update -q
run apt-get install -y -q "${packages[@]}"

if [[ "${1:-}" == --tests ]]; then
  # The Korean UTF-8 locale, in which the Windows console test runs wine.
  if ! locale -a 2>/dev/null | grep -qix 'ko_KR\.utf-\?8'; then
    run sed -i 's/^# *\(ko_KR\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    run locale-gen
  fi
fi
