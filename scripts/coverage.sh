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

find build/coverage -name '*.gcda' -delete 2>/dev/null || true
cmake --workflow --preset coverage
# The counter files are looked for in the coverage build alone: below the
# root, a wine prefix's z: drive leads to the whole file system.
# Options that gcovr 5.2 (Debian 12) to 8 (unstable) all take alike; the
# report's pages show the branches too.
gcovr --root . --filter src/ --object-directory build/coverage \
  --html-details build/coverage/coverage.html --txt - \
  --exclude-unreachable-branches --exclude-throw-branches build/coverage
