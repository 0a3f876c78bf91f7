# shellcheck shell=bash
# Shared by the scripts: sourced, never run. Bash.

# Prints the running script's usage: its heading comment, the comment lines
# after the #! line, without their "# ".
script_usage() {
  sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"
}

# take_options KNOWN MOST ARGUMENTS...: reads the running script's arguments
# before it starts any work. --help (or -h) prints its usage and ends it with
# status 0; an option (a word that begins with -) that is not among KNOWN, a
# list of options split by blanks, or more than MOST words that are no
# options, print the usage on standard error and end it with status 2. What
# is left is the script's own to read.
#   take_options --allow-skips 0 "$@"
take_options() {
  local known=" $1 " most=$2 word words=0
  shift 2
  for word in "$@"; do
    case $word in
      -h | --help) script_usage; exit 0 ;;
      -*) [[ $known == *" $word "* ]] && continue
        { echo "${0##*/}: no option $word"; script_usage; } >&2; exit 2 ;;
      *) words=$((words + 1)) ;;
    esac
  done
  if ((words > most)); then
    { echo "${0##*/}: takes at most $most arguments, not $words"; script_usage; } >&2
    exit 2
  fi
}

# The project's version, as CMakeLists.txt declares it.
project_version() {
  sed -n 's/^project(sightcalc VERSION \([0-9.]*\).*/\1/p' "$(dirname "${BASH_SOURCE[0]}")/../CMakeLists.txt"
}

# This machine's Debian architecture: amd64, arm64, ...
host_architecture() {
  dpkg --print-architecture
}

# The release preset of this machine's own architecture.
native_package_preset() {
  echo "package-$(host_architecture)"
}

# Runs a command as root: directly for root, through sudo for anyone else.
as_root() {
  if [[ $(id -u) -eq 0 ]]; then
    "$@"
  else
    sudo "$@"
  fi
}

# Prints what goes before a command to run it as root: nothing for root, sudo
# for anyone else.
# shell_quoted WORD: WORD in single quotes, as a shell (and Python's
# shlex.split) reads it back whole, whatever spaces or Hangul it holds.
shell_quoted() {
  printf "'%s'" "${1//\'/\'\\\'\'}"
}

root_prefix() {
  [[ $(id -u) -eq 0 ]] || echo sudo
}

# Succeeds when this user can act as root without being asked for a password,
# or at a terminal where sudo can ask.
can_be_root() {
  [[ $(id -u) -eq 0 ]] && return
  command -v sudo >/dev/null || return 1
  sudo -n true 2>/dev/null || [[ -t 0 ]]
}

# Prints the wine server's path: Debian 12 puts it on PATH as wineserver,
# Debian 13 as wineserver-stable, and unstable only in wine's own folder.
# ROOT, if given, is a folder that stands for / (the tests' fake roots).
find_wineserver() {
  local root=${1:-} candidate
  for candidate in wineserver wineserver-stable; do
    command -v "$candidate" && return
  done
  for candidate in /usr/lib/wine/wineserver /usr/lib/wine/wineserver32 \
      /usr/lib/wine/wineserver64 /usr/lib/i386-linux-gnu/wine/wineserver \
      /usr/lib/x86_64-linux-gnu/wine/wineserver; do
    [[ -x "$root$candidate" ]] && echo "$root$candidate" && return
  done
  return 1
}

# Prints the release artifacts that the packaging of build folder $1 makes,
# as paths in that folder.
release_artifacts() {
  sed "s|^|$1/|" "$1/release-artifacts.txt"
}
