#!/usr/bin/env bash
# Builds every release artifact in Release from a clean configure and writes
# them, with a SHA256SUMS file, to dist/ (or the folder given):
#   sightcalc_<version>_amd64.deb, sightcalc-<version>-linux-x86_64.tar.gz,
#   sightcalc_<version>_arm64.deb, sightcalc-<version>-linux-aarch64.tar.gz
#   (cross-built), sightcalc-<version>-win32.zip.
# The same commit gives the same bytes in any folder at any time: CPack gives
# every archive member the time of the last commit (SOURCE_DATE_EPOCH), the
# binaries hold no build paths, the exe's header holds that same time (the
# linker writes none, and strip stamps SOURCE_DATE_EPOCH), the man pages are
# compressed without name or time, and every member belongs to root: for
# anyone else the packaging runs under fakeroot, as Debian's own builds do.
# Needs the packages of scripts/setup.sh --tests.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-dist}")

SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C.UTF-8
umask 022

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  as_root=(fakeroot --)
fi
for preset in package package-arm64 package-win32; do
  "${as_root[@]}" cmake --workflow --preset "$preset" --fresh
done

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/package/CMakeCache.txt)
artifacts=(
  "build/package/sightcalc_${version}_amd64.deb"
  "build/package/sightcalc-${version}-linux-x86_64.tar.gz"
  "build/package-arm64/sightcalc_${version}_arm64.deb"
  "build/package-arm64/sightcalc-${version}-linux-aarch64.tar.gz"
  "build/package-win32/sightcalc-${version}-win32.zip"
)

rm -rf "$out"
mkdir -p "$out"
cp "${artifacts[@]}" "$out/"
(cd "$out" && sha256sum -- *.deb *.tar.gz *.zip > SHA256SUMS)
echo "release artifacts in $out:"
cat "$out/SHA256SUMS"
