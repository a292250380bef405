#!/usr/bin/env bash
# Builds the Debian package with CPack, unpacks it into a scratch root with
# dpkg -x, runs sealtool --version from there, checks the dependencies that
# dpkg-shlibdeps found, and runs lintian on the package (no error allowed).
# Usage: package_test.sh BUILD_DIR SCRATCH_DIR
set -euo pipefail
build=$(cd "$1" && pwd) scratch=$2

rm -rf "$scratch"
mkdir -p "$scratch"
(cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log"; exit 1; }
deb=$(find "$scratch/out" -maxdepth 1 -name 'sealkit_*.deb' -print -quit)
[[ -n "$deb" ]] || { echo "no package made"; cat "$scratch/cpack.log"; exit 1; }
echo "package: $deb"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in libc6 libssl3 zlib1g libqt6core6; do
  [[ "$depends" == *"$needed"* ]] || { echo "Depends lacks $needed"; exit 1; }
done

dpkg -x "$deb" "$scratch/root"
libdir=$(dirname "$(find "$scratch/root" -name 'libsealcore.so.0' -print -quit)")
LD_LIBRARY_PATH=$libdir "$scratch/root/usr/bin/sealtool" --version
test -f "$scratch/root/usr/share/applications/sealpin.desktop"

if command -v lintian >/dev/null; then
  lintian --fail-on error --tag-display-limit 0 "$deb" | tee "$scratch/lintian.log"
else
  echo "lintian is not installed (scripts/setup installs it)"
  exit 1
fi
