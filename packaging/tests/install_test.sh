#!/usr/bin/env bash
# Installs the build tree into a scratch prefix under umask 000 (so that a
# mode left to the umask shows as world-writable) and checks the modes of
# the tree, then builds a small C program against it twice, through
# pkg-config and through find_package, and runs both.
# Usage: install_test.sh BUILD_DIR SCRATCH_DIR C_COMPILER [C_FLAGS]
set -euo pipefail
build=$1 scratch=$2 cc=$3 cflags=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=expected_modes.sh
source "$here/expected_modes.sh"

rm -rf "$scratch"
mkdir -p "$scratch"
prefix=$scratch/prefix
(umask 000 && cmake --install "$build" --prefix "$prefix" >"$scratch/install.log")
echo "== modes"
find "$prefix" -printf '%M ./%P\n' | check_modes
libdir=$(dirname "$(find "$prefix" -name libsealcore.so -print -quit)")
[[ -L "$libdir/libsealcore.so" ]] || { echo "no libsealcore.so link in $libdir"; exit 1; }
for lib in sealcore cardcrypt; do
  soname=$(objdump -p "$libdir/lib$lib.so" | awk '$1 == "SONAME" {print $2}')
  [[ "$soname" == "lib$lib.so.0" ]] || { echo "lib$lib.so has SONAME '$soname'"; exit 1; }
done
test -x "$prefix/bin/sealtool"

# A private prefix needs no library path: the programs and libsealcore find
# what they load beside them.
echo "== run without LD_LIBRARY_PATH"
env -u LD_LIBRARY_PATH "$prefix/bin/sealtool" --version
printf 'abc' | env -u LD_LIBRARY_PATH "$prefix/bin/sealtool" sm3 - >/dev/null

# The installed libraries find each other through the library path, as they
# would in /usr/lib.
export LD_LIBRARY_PATH=$libdir

echo "== pkg-config"
export PKG_CONFIG_PATH=$libdir/pkgconfig
# shellcheck disable=SC2046,SC2086
$cc $cflags -o "$scratch/consumer-pc" "$here/consumer/consumer.c" \
  $(pkg-config --cflags --libs sealcore cardcrypt)
"$scratch/consumer-pc"

echo "== find_package"
cmake -S "$here/consumer" -B "$scratch/consumer-build" -DCMAKE_C_COMPILER="$cc" \
  -DCMAKE_C_FLAGS="$cflags" -DCMAKE_EXE_LINKER_FLAGS="$cflags" \
  -DCMAKE_PREFIX_PATH="$prefix" >"$scratch/consumer-configure.log"
cmake --build "$scratch/consumer-build" >"$scratch/consumer-build.log"
"$scratch/consumer-build/consumer"

"$prefix/bin/sealtool" --version
