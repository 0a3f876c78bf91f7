#!/bin/sh
# Starts the wine server and wine's own processes for the Windows suite, with
# none of the tests' pipes, so that they stay up for the whole run. When wine
# cannot start, says what it printed and what it needs.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { wineboot -i && wineserver -k; wineserver -w; wineserver -p && wineboot; } \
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
