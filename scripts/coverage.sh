#!/usr/bin/env bash
# Runs the native suite with coverage counters and writes a report of what the
# tests leave unexercised: build/coverage/coverage.html, and a summary here:
#   scripts/coverage.sh
# Needs gcovr (Debian package gcovr).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib.sh
source scripts/lib.sh
take_options "" 0 "$@"

if ! command -v gcovr >/dev/null; then
  echo "coverage.sh needs gcovr, the Debian package gcovr (scripts/setup.sh --tests installs it)" >&2
  exit 1
fi

find build/coverage -name '*.gcda' -delete 2>/dev/null || true
cmake --workflow --preset coverage
# The counter files are looked for in the coverage build alone: below the
# root, a wine prefix's z: drive leads to the whole file system.
# Options that gcovr 5.2 (Debian 12) to 8 (unstable) all take alike; the
# report's pages show the branches too.
gcovr --root . --filter src/ --object-directory build/coverage \
  --html-details build/coverage/coverage.html --txt build/coverage/summary.txt \
  --exclude-unreachable-branches --exclude-throw-branches build/coverage
cat build/coverage/summary.txt
# A total over the files whose counters were found says nothing of the others:
# every source file of the native program must be in the report (the Windows
# console's unit is built for Windows alone).
missing=()
shopt -s nullglob
for source in src/*.cpp src/posix/*.cpp; do
  grep -q "^$source " build/coverage/summary.txt || missing+=("$source")
done
if ((${#missing[@]} > 0)); then
  echo "coverage.sh: the report leaves out ${missing[*]}: no counters were found for them" >&2
  exit 1
fi
