#!/usr/bin/env bash
# Builds the Debian package with CPack under umask 000, so that any mode
# left to the builder's umask shows as world-writable, and checks the modes
# of what dpkg-deb lists; unpacks it into a scratch root with dpkg -x, runs
# sealtool --version from there, checks the dependencies (dpkg-shlibdeps'
# and the declared ones), and runs lintian on the package (no error, and no
# warning about permissions, allowed).
# Usage: package_test.sh BUILD_DIR SCRATCH_DIR WITH_SEALPIN (1 or 0: whether
# the build has the dialog, which the i386 build leaves out)
set -euo pipefail
build=$(cd "$1" && pwd) scratch=$2 with_sealpin=${3:-1}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=expected_modes.sh
source "$here/expected_modes.sh"

rm -rf "$scratch"
mkdir -p "$scratch"
(umask 000 && cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log"; exit 1; }
deb=$(find "$scratch/out" -maxdepth 1 -name 'sealkit_*.deb' -print -quit)
[[ -n "$deb" ]] || { echo "no package made"; cat "$scratch/cpack.log"; exit 1; }
echo "package: $deb"

echo "== modes (dpkg-deb -c)"
# Fields: mode, owner, size, date, time, path (then "-> target" for links).
dpkg-deb -c "$deb" | awk '{print $1, $6}' | check_modes
dpkg-deb --ctrl-tarfile "$deb" | tar -tvf - | awk '{print $1, $6}' >"$scratch/control.modes"
for script in postinst postrm; do
  grep -qx -- "-rwxr-xr-x ./$script" "$scratch/control.modes" ||
    { echo "control file $script is not 0755"; cat "$scratch/control.modes"; exit 1; }
done

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
needed_packages=(libc6 libssl3 zlib1g)
[[ $with_sealpin == 1 ]] && needed_packages+=(libqt6core6 qt6-translations-l10n)
for needed in "${needed_packages[@]}"; do
  [[ "$depends" == *"$needed"* ]] || { echo "Depends lacks $needed"; exit 1; }
done

dpkg -x "$deb" "$scratch/root"
libdir=$(dirname "$(find "$scratch/root" -name 'libsealcore.so.0' -print -quit)")
LD_LIBRARY_PATH=$libdir "$scratch/root/usr/bin/sealtool" --version
if [[ $with_sealpin == 1 ]]; then
  test -f "$scratch/root/usr/share/applications/sealpin.desktop"
fi

if command -v lintian >/dev/null; then
  lintian --fail-on error --tag-display-limit 0 "$deb" | tee "$scratch/lintian.log"
  # Tags about the modes of folders, files, libraries and control files.
  if grep -E -- '-perm|permissions|world-writable|executable-bit|library-is-executable' \
    "$scratch/lintian.log"; then
    echo "lintian reports modes it does not accept"
    exit 1
  fi
else
  echo "lintian is not installed (scripts/setup installs it)"
  exit 1
fi
