#!/usr/bin/env bash
# Checks that the x86-64 tarball's program runs on a Linux older than the
# build machine: in a minimal Debian 11 root (glibc 2.31, as old as Ubuntu
# 20.04 and RHEL 8), made once with debootstrap and kept in build/roots, the
# program from the tarball, unpacked by the root's own tar, must give the
# recorded sessions byte for byte, while the Debian package's dynamic program
# cannot start there. Needs root (chroot) and debootstrap; the mirror is
# $DEBIAN_MIRROR, by default deb.debian.org.
set -euo pipefail
cd "$(dirname "$0")/.."
root_dir=$PWD/build/roots/bullseye
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}

if [[ $(id -u) -ne 0 ]]; then
  echo "SKIPPED: the Debian 11 check needs root for chroot" >&2
  [[ "${CI:-}" != true ]]
  exit
fi
if [[ ! -x "$root_dir/bin/tar" ]]; then
  rm -rf "$root_dir"
  mkdir -p "$(dirname "$root_dir")"
  debootstrap --variant=minbase bullseye "$root_dir.partial" "$mirror" >/dev/null
  mv "$root_dir.partial" "$root_dir"
fi
echo "Debian 11 root: $(chroot "$root_dir" ldd --version | head -n 1)"

cmake --workflow --preset package >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/package/CMakeCache.txt)
tarball=sightcalc-$version-linux-x86_64.tar.gz
rm -rf "$root_dir/opt/sightcalc"
mkdir -p "$root_dir/opt/sightcalc"
cp "build/package/$tarball" "$root_dir/opt/sightcalc/"
chroot "$root_dir" tar -xzf "/opt/sightcalc/$tarball" -C /opt/sightcalc

status=0
for session in distance_edge_cases byte_order_mark random_requests; do
  for encoding in utf8 cp949; do
    python3 tests/run_session.py --encoding "$encoding" --emulator "chroot $root_dir" \
      "/opt/sightcalc/${tarball%.tar.gz}/bin/sightcalc" "tests/sessions/$session" || status=1
  done
done

# The package's program needs a newer C library: the root is really older.
cp build/package/sightcalc "$root_dir/opt/sightcalc/dynamic"
if dynamic=$(chroot "$root_dir" /opt/sightcalc/dynamic </dev/null 2>&1); then
  echo "FAILED: the dynamic program ran in the Debian 11 root, which is not old enough" >&2
  status=1
elif [[ "$dynamic" != *GLIBC_2.34* ]]; then
  echo "FAILED: the dynamic program failed in the Debian 11 root for another reason: $dynamic" >&2
  status=1
fi
if ((status == 0)); then
  echo "the tarball's program runs in Debian 11; the dynamic one does not, as expected"
fi
exit "$status"
