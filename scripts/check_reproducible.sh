#!/usr/bin/env bash
# Checks that the release artifacts are reproducible: builds them twice with
# scripts/release.sh, from two clones of the current commit in two different
# folders, one after the other, and compares the two dist/ folders byte for
# byte. Names each file that differs; diffoscope, where installed, says how.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if ! git -C "$root" rev-parse --verify -q HEAD >/dev/null; then
  echo "SKIPPED: the reproducibility check builds clones of a commit, and $root is no git clone" >&2
  [[ "${CI:-}" != true ]]
  exit
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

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
