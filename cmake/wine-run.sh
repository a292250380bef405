#!/usr/bin/env bash
# Runs a Windows program of a cross build under wine; the build's
# CROSSCOMPILING_EMULATOR, so CTest and test discovery run every test
# program through it.
#
#   wine-run.sh LOADER PREFIX DLL_DIRS PROGRAM [ARG...]
#
# LOADER is wine's 64-bit or 32-bit loader (wine64, wine), PREFIX the build's
# own wine prefix, made on first use; DLL_DIRS a colon-separated list of
# folders whose DLLs the programs load (the build's libraries, OpenSSL's DLL),
# which Windows would otherwise look for beside the program only. Wine's own
# messages are off, so a test's output is the program's.
set -euo pipefail
[[ $# -ge 4 ]] || { echo "usage: $0 LOADER PREFIX DLL_DIRS PROGRAM [ARG...]" >&2; exit 2; }
loader=$1 prefix=$2 dll_dirs=$3
shift 3

export WINEPREFIX=$prefix WINEDEBUG=-all
# A window (a message box) would wait for a click that never comes; without
# a display wine shows none.
unset DISPLAY WAYLAND_DISPLAY
# No desktop integration: menus, file associations and the mono and gecko
# installers would only slow the first start down.
export WINEDLLOVERRIDES="winemenubuilder.exe,mscoree,mshtml=d"
# The 32-bit loader makes a 32-bit prefix, so the x86 build runs as it would
# on 32-bit Windows, without the 64-bit layer.
case $(basename "$loader") in
  wine64) export WINEARCH=win64 ;;
  *) export WINEARCH=win32 ;;
esac

# Tests run in parallel: one of them makes the prefix, the others wait.
if [[ ! -f $prefix/.sealkit-ready ]]; then
  mkdir -p "$(dirname "$prefix")"
  exec 9>"$prefix.lock"
  flock 9
  if [[ ! -f $prefix/.sealkit-ready ]]; then
    rm -rf "$prefix"
    "$loader" wineboot --init >/dev/null 2>&1
    touch "$prefix/.sealkit-ready"
  fi
  exec 9>&-
fi

# Wine reads host paths through drive Z:.
winepath=""
IFS=: read -ra dirs <<<"$dll_dirs"
for d in "${dirs[@]}"; do
  [[ -n $d ]] && winepath+="${winepath:+;}Z:${d//\//\\}"
done
export WINEPATH=$winepath

# The first program of a wine session starts wine's services, which inherit
# its standard streams and outlive it; CTest would wait for them to let go
# of its pipe, a second or two per test. A program with no streams of
# interest starts them instead, and the test's program joins the session.
"$loader" cmd /c exit </dev/null >/dev/null 2>&1 || true

# A Windows program's text output ends its lines in CR-LF; CMake's reading
# of GoogleTest's list of tests expects LF.
for arg in "$@"; do
  if [[ $arg == --gtest_list_tests ]]; then
    "$loader" "$@" | tr -d '\r'
    exit "${PIPESTATUS[0]}"
  fi
done
exec "$loader" "$@"
