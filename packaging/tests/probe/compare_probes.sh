#!/usr/bin/env bash
# Runs the library probe of a Linux build and the probe of another build
# (a Windows build's, through its emulator), each in a scratch folder of its
# own, and compares what they print line for line; a Windows program ends
# its lines in CR-LF, which is no difference.
#
#   compare_probes.sh LINUX_BUILD -- COMMAND...
#
# LINUX_BUILD is a Linux build folder with its probe built; COMMAND runs the
# other probe with its two libraries named, and gets the work folder "."
# appended. Exit status 77: there is no Linux probe to compare with.
set -euo pipefail
[[ $# -ge 3 && $2 == -- ]] || { echo "usage: $0 LINUX_BUILD -- COMMAND..." >&2; exit 2; }
linux_build=$1
shift 2

probe=$linux_build/packaging/tests/library_probe
if [[ ! -x $probe ]]; then
  echo "no Linux library probe at $probe: build the default preset (or set SEALKIT_LINUX_BUILD)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/linux" "$work/other"
"$probe" "$linux_build/sealcore/libsealcore.so" "$linux_build/cardcrypt/libcardcrypt.so" \
  "$work/linux" >"$work/linux.out"
(cd "$work/other" && "$@" .) | tr -d '\r' >"$work/other.out"
diff -u "$work/linux.out" "$work/other.out"
echo "library_probe: $(wc -l <"$work/linux.out") lines alike"
