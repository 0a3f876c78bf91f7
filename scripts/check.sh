#!/usr/bin/env bash
# Builds the calculator and runs every test: the native suite, then the
# 32-bit Windows suite under wine. Where the Windows tools are missing, the
# Windows suite is skipped with a note, except in CI (CI=true), where that fails.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --workflow --preset check

windows_tools=(i686-w64-mingw32-g++-posix wine wineserver)
missing=()
for tool in "${windows_tools[@]}"; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]} == 0)); then
  cmake --workflow --preset win32
elif [[ "${CI:-}" == true ]]; then
  echo "FAILED: the Windows suite needs ${missing[*]}; see .ci/run for the packages" >&2
  exit 1
else
  echo "SKIPPED: the Windows suite (missing ${missing[*]})." \
    "Install: dpkg --add-architecture i386 && apt-get update &&" \
    "apt-get install g++-mingw-w64-i686-posix wine wine32:i386"
fi
