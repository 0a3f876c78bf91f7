#!/usr/bin/env bash
# Runs the suites that once broke in a folder whose path holds a space and
# Hangul, in a copy of the tree in one ("내 작업/sightcalc" in a scratch
# folder), with no locale set and umask 077, as a new user's shell leaves
# them: the native suite (the fault library that the loader preloads), the
# release package of this machine (CPack's staging folder) and, where i386
# code runs, the Windows suite (wine's paths, its emulator's words and its
# console window), and where this machine can be root, the Debian 11 check
# (debootstrap's target). Prints each one's output where it fails.
#   scripts/check_any_folder.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/lib.sh
source "$root/scripts/lib.sh"
take_options "" 0 "$@"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folder="$work/내 작업/sightcalc"
mkdir -p "$folder"
# The tree as it is, its changes too, without the builds made here.
tar -C "$root" --exclude=./build --exclude=./dist -cf - . | tar -C "$folder" -xf -

presets=(check "$(native_package_preset)")
[[ $(host_architecture) == amd64 ]] && presets+=(win32)
status=0
for preset in "${presets[@]}"; do
  log="$work/$preset.log"
  if (cd "$folder" && umask 077 &&
      env -u LANG -u LANGUAGE -u LC_ALL -u LC_CTYPE cmake --workflow --preset "$preset") \
      >"$log" 2>&1; then
    echo "passed in \"내 작업\": $preset"
  else
    tail -n 60 "$log"
    echo "FAILED in \"내 작업\": $preset" >&2
    status=1
  fi
done
# The Debian 11 root, where this machine can be root: debootstrap's target
# under such a folder.
if can_be_root; then
  if (cd "$folder" && umask 077 && env -u LANG -u LANGUAGE -u LC_ALL -u LC_CTYPE \
      scripts/check_old_linux.sh) >"$work/debian11.log" 2>&1; then
    echo "passed in \"내 작업\": the Debian 11 check"
  else
    tail -n 60 "$work/debian11.log"
    echo "FAILED in \"내 작업\": the Debian 11 check" >&2
    status=1
  fi
else
  echo "not run in \"내 작업\": the Debian 11 check, which needs root"
fi
exit "$status"
