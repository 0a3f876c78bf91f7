#!/usr/bin/env bash
# Builds every release artifact in Release from a clean configure and writes
# them to dist/, or to the folder given (scripts/release.sh [folder]), with
# the build environment they depend on (sightcalc_<version>.buildinfo) and a
# SHA256SUMS file naming them all:
#   sightcalc_<version>_amd64.deb, sightcalc-<version>-linux-x86_64.tar.gz,
#   sightcalc_<version>_arm64.deb, sightcalc-<version>-linux-aarch64.tar.gz
#   (cross-built), sightcalc-<version>-win32.zip.
# The same commit built with the same package versions gives the same bytes
# in any folder at any time: CPack gives every archive member the time of the
# last commit (SOURCE_DATE_EPOCH), the binaries hold no build paths, the exe's
# header holds that same time (the linker writes none, and strip stamps
# SOURCE_DATE_EPOCH), the man pages are compressed without name or time, and
# every member belongs to root: for anyone else the packaging runs under
# fakeroot, as Debian's own builds do. The static programs take the C
# library's code into their bytes, so the buildinfo file records its version.
# Runs on amd64, and needs the packages of scripts/setup.sh --tests.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib.sh
source scripts/lib.sh
take_options "" 1 "$@"
out=$(realpath -m "${1:-dist}")

if [[ $(host_architecture) != amd64 ]]; then
  echo "scripts/release.sh builds the amd64, arm64 and Windows artifacts on an amd64 machine;" \
    "this one is $(host_architecture)" >&2
  exit 1
fi

SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C.UTF-8
umask 022

as_builder=()
if [[ $(id -u) -ne 0 ]]; then
  as_builder=(fakeroot --)
fi
presets=(package-amd64 package-arm64 package-win32)
artifacts=()
for preset in "${presets[@]}"; do
  "${as_builder[@]}" cmake --workflow --preset "$preset" --fresh
  mapfile -t -O "${#artifacts[@]}" artifacts < <(release_artifacts "build/$preset")
done

# The Debian packages that hold what goes into the artifacts' bytes: the
# compilers and linkers, libgcc, the C libraries and their start files, CMake
# and CPack, the tools that pack and compress.
owner_of_file() { dpkg -S "$(realpath "$1")" | cut -d: -f1; }
owner_of() { owner_of_file "$(command -v "$1")"; }
libgcc_of() { owner_of_file "$("$1" -print-libgcc-file-name)"; }
build_environment=(
  "$(owner_of x86_64-linux-gnu-g++)" "$(owner_of aarch64-linux-gnu-g++)"
  "$(owner_of i686-w64-mingw32-g++-posix)"
  "$(libgcc_of x86_64-linux-gnu-g++)" "$(libgcc_of aarch64-linux-gnu-g++)"
  "$(libgcc_of i686-w64-mingw32-g++-posix)"
  binutils-x86-64-linux-gnu binutils-aarch64-linux-gnu binutils-mingw-w64-i686
  libc6-dev libc6-dev-arm64-cross mingw-w64-i686-dev
  cmake cmake-data dpkg dpkg-dev gzip fakeroot
)
version=$(project_version)
buildinfo="sightcalc_${version}.buildinfo"

rm -rf "$out"
mkdir -p "$out"
cp "${artifacts[@]}" "$out/"
{
  echo "Source: sightcalc"
  echo "Version: $version"
  echo "Commit: $(git rev-parse HEAD)"
  echo "Source-Date-Epoch: $SOURCE_DATE_EPOCH"
  echo "Build-Architecture: $(host_architecture)"
  echo "Build-Environment:"
  dpkg-query -W -f=' ${Package}:${Architecture} (= ${Version})\n' "${build_environment[@]}" | sort
} >"$out/$buildinfo"
(cd "$out" && sha256sum -- "${artifacts[@]##*/}" "$buildinfo" >SHA256SUMS)
echo "release artifacts in $out:"
cat "$out/SHA256SUMS"
