#!/usr/bin/env bash
# Starts (start) or stops (stop) the wine server and wine's own processes for
# the Windows suite. Started with none of the tests' pipes, they stay up for
# the whole run; otherwise each program starts them anew and they hold its
# pipes open for seconds after it ends. When wine cannot start, says what it
# printed and what it needs.
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/../../scripts/lib.sh"

if ! wineserver=$(find_wineserver); then
  echo "no wine server found: the Windows suite needs the Debian packages wine and wine32:i386"
  exit 1
fi
if [[ ${1:-} == stop ]]; then
  "$wineserver" -k || true
  exit 0
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { wineboot -i && "$wineserver" -k; "$wineserver" -w; "$wineserver" -p && wineboot; } \
    </dev/null >"$log" 2>&1; then
  cat "$log"
  cat <<'MSG'
wine could not start, so the Windows suite cannot run. It needs the Debian
packages wine and wine32:i386 (after dpkg --add-architecture i386 and
apt-get update), and, in a container or chroot, /proc, /dev/pts and a
writable /tmp mounted.
MSG
  exit 1
fi
