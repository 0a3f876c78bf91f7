#!/usr/bin/env bash
# Checks that the release artifacts are reproducible: builds them twice with
# scripts/release.sh, from two clones of the current commit in two different
# folders, one after the other, and compares the two dist/ folders byte for
# byte. Names each file that differs; diffoscope, where installed, says how.
# Then checks what is in them: SHA256SUMS names every file of dist/ and no
# other, the buildinfo file records every package whose version the bytes
# depend on, lintian finds nothing in the Debian packages, and the programs
# inside the packages and tarballs carry the hardening of the tested build:
#   scripts/check_reproducible.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/lib.sh
source "$root/scripts/lib.sh"
take_options "" 0 "$@"
if ! git -C "$root" rev-parse --verify -q HEAD >/dev/null; then
  echo "the reproducibility check builds clones of a commit, and $root is no git clone" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The Debian packages that own the files the release's bytes are made of:
# each compiler's driver, compiler proper, assembler, linker, libgcc and C
# library, and CMake's packer with its modules, gzip and dpkg-shlibdeps.
packages_in_the_bytes() {
  local compiler triplet tool file
  {
    for compiler in x86_64-linux-gnu-g++ aarch64-linux-gnu-g++ i686-w64-mingw32-g++-posix; do
      triplet=$("$compiler" -dumpmachine)
      command -v "$compiler"
      for tool in cc1plus as ld; do
        file=$("$compiler" -print-prog-name="$tool")
        [[ $file == /* ]] || file=$(command -v "$triplet-$tool")
        echo "$file"
      done
      "$compiler" -print-libgcc-file-name
      case $triplet in
        *-mingw32) "$compiler" -print-file-name=libmsvcrt.a ;;
        *) "$compiler" -print-file-name=libc.a ;;
      esac
    done
    command -v cmake cpack gzip dpkg-shlibdeps
    echo 'message("${CMAKE_ROOT}/Modules/CPack.cmake")' >"$work/cmake_root.cmake"
    cmake -P "$work/cmake_root.cmake" 2>&1
  } | while read -r file; do
    file=$(realpath -e "$file")
    # A merged /usr: dpkg may know /usr/bin/gzip as /bin/gzip.
    { dpkg -S "$file" 2>/dev/null || dpkg -S "${file#/usr}"; } | cut -d: -f1
  done | sort -u
}

git -C "$root" diff --quiet HEAD -- || echo "note: uncommitted changes are not part of this check"
first="$work/first"
second="$work/second/in/a/deeper/folder"
git clone -q "$root" "$first"
git clone -q "$root" "$second"
(cd "$first" && scripts/release.sh "$work/first-dist")
sleep 1 # the second build a second or more later: a time it picks up shows
(cd "$second" && scripts/release.sh "$work/second-dist")

status=0
for file in "$work"/first-dist/*; do
  name=$(basename "$file")
  if ! cmp -s "$file" "$work/second-dist/$name"; then
    echo "NOT REPRODUCIBLE: $name differs between two builds of the same commit" >&2
    if command -v diffoscope >/dev/null; then
      diffoscope "$file" "$work/second-dist/$name" >&2 || true
    fi
    status=1
  fi
done
if ((status == 0)); then
  dist="$work/first-dist"
  listed=$(cut -d' ' -f3- "$dist/SHA256SUMS" | sort)
  present=$(find "$dist" -mindepth 1 ! -name SHA256SUMS -printf '%f\n' | sort)
  if [[ "$listed" != "$present" ]]; then
    echo "FAILED: SHA256SUMS names [${listed//$'\n'/ }], while dist/ holds [${present//$'\n'/ }]" >&2
    exit 1
  fi
  (cd "$dist" && sha256sum --quiet -c SHA256SUMS)

  # What the release records: a buildinfo named for the packages' whole
  # version, naming with its installed version each package whose files go
  # into the bytes, as the toolchains themselves say which files those are.
  version=$(dpkg-deb -f "$dist"/sightcalc_*_amd64.deb Version)
  buildinfo="$dist/sightcalc_$version.buildinfo"
  if [[ ! -f $buildinfo ]]; then
    echo "FAILED: no $(basename "$buildinfo") beside the packages of version $version" >&2
    exit 1
  fi
  for package in $(packages_in_the_bytes); do
    recorded=$(dpkg-query -W -f=' ${Package}:${Architecture} (= ${Version})' "$package")
    if ! grep -qxF -- "$recorded" "$buildinfo"; then
      echo "FAILED: $(basename "$buildinfo") lacks the line '$recorded':" \
        "add $package to build_environment in scripts/release.sh" >&2
      exit 1
    fi
  done

  # The programs as shipped, checked as the tested build's are: their own
  # functions found by the symbols of the same programs before stripping.
  for architecture in amd64:x86_64:objdump arm64:aarch64:aarch64-linux-gnu-objdump; do
    IFS=: read -r deb_arch cpu objdump <<<"$architecture"
    unpacked="$work/unpacked-$deb_arch"
    built="$first/build/package-$deb_arch"
    mkdir -p "$unpacked"
    dpkg-deb -x "$dist"/sightcalc_*_"$deb_arch".deb "$unpacked/deb"
    tar -xzf "$dist"/sightcalc-*-linux-"$cpu".tar.gz -C "$unpacked"
    (cd "$first/tests" && SIGHTCALC="$unpacked/deb/usr/bin/sightcalc" \
      SIGHTCALC_STATIC=$(echo "$unpacked"/sightcalc-*-linux-"$cpu"/bin/sightcalc) \
      SIGHTCALC_SYMBOLS="$built/sightcalc" SIGHTCALC_STATIC_SYMBOLS="$built/static/sightcalc" \
      SIGHTCALC_EXPECT_HARDENED=ON SIGHTCALC_OBJDUMP="$objdump" \
      PYTHONPATH="$first/tests/support" PYTHONDONTWRITEBYTECODE=1 \
      python3 -m unittest -v linux_binary_test) || { # -v: names what it skips, and why
      echo "FAILED: the $deb_arch programs of the release packages" >&2
      exit 1
    }
  done

  # The Debian packages, checked as a distribution would.
  for package in "$work"/first-dist/*.deb; do
    lintian_report=$(lintian --fail-on error,warning "$package" 2>&1) || {
      echo "$lintian_report" >&2
      echo "FAILED: lintian reports errors or warnings on $(basename "$package")" >&2
      exit 1
    }
  done
  echo "reproducible: $(cd "$work/first-dist" && echo *)"
fi
exit "$status"
