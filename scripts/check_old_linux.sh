#!/usr/bin/env bash
# Checks that the tarball's program runs on a Linux older than the build
# machine: in a minimal Debian 11 root of this machine's architecture (glibc
# 2.31, as old as Ubuntu 20.04 and RHEL 8), made once with debootstrap and
# kept in build/roots, the program from the tarball, unpacked by the root's
# own tar, must give the recorded sessions byte for byte, while the Debian
# package's dynamic program cannot start there. The build runs as the caller;
# debootstrap and chroot need root, through sudo for anyone else. The mirror
# is $DEBIAN_MIRROR, by default deb.debian.org:
#   scripts/check_old_linux.sh
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib.sh
source scripts/lib.sh
take_options "" 0 "$@"
architecture=$(host_architecture)
root_dir=$PWD/build/roots/bullseye-$architecture
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
preset=$(native_package_preset)

if ! can_be_root; then
  echo "the Debian 11 check needs root for debootstrap and chroot: run it as root or with sudo" >&2
  exit 1
fi
# The root lies in the checkout's build folder: however the check ends,
# whoever ran it can remove the root (rm -rf build), as everything else
# there. Inside it only root runs anything, whoever owns the files.
# debootstrap takes no target whose path holds a space (a checkout in
# "~/내 작업"): its own chroot into it fails. It is given a link to the
# root's folder instead, from a folder of its own under /tmp.
link_dir=$(mktemp -d /tmp/sightcalc-debootstrap.XXXXXX)
trap 'as_root chown -R "$(id -u):$(id -g)" "$root_dir" "$root_dir.partial" 2>/dev/null || true
rm -rf "$link_dir"' EXIT
if [[ ! -x "$root_dir/bin/tar" ]]; then
  as_root rm -rf "$root_dir" "$root_dir.partial"
  mkdir -p "$root_dir.partial"
  ln -s "$root_dir.partial" "$link_dir/root"
  as_root env PATH="$PATH:/usr/sbin:/sbin" debootstrap --variant=minbase bullseye \
    "$link_dir/root" "$mirror" >/dev/null
  as_root mv "$root_dir.partial" "$root_dir"
fi
echo "Debian 11 root: $(as_root chroot "$root_dir" ldd --version | head -n 1)"

cmake --workflow --preset "$preset" >/dev/null
tarball=$(release_artifacts "build/$preset" | grep '\.tar\.gz$')
top=$(basename "$tarball" .tar.gz)
as_root rm -rf "$root_dir/opt/sightcalc"
as_root mkdir -p "$root_dir/opt/sightcalc"
as_root cp "$tarball" "build/$preset/sightcalc" "$root_dir/opt/sightcalc/"
as_root chroot "$root_dir" tar -xzf "/opt/sightcalc/$(basename "$tarball")" -C /opt/sightcalc

status=0
for session in distance_edge_cases byte_order_mark utf16_le random_requests; do
  for encoding in utf8 cp949; do
    python3 tests/support/run_session.py --encoding "$encoding" \
      --emulator "$(root_prefix) chroot $(shell_quoted "$root_dir")" \
      "/opt/sightcalc/$top/bin/sightcalc" "tests/sessions/$session" || status=1
  done
done

# The package's program needs a newer C library: the root is really older.
if dynamic=$(as_root chroot "$root_dir" /opt/sightcalc/sightcalc </dev/null 2>&1); then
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
