#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs the build, builds the host project against the install and runs it.
#   check-package.sh <build dir> <work dir> <host project> <kelvo-devserver> [generator]
set -euo pipefail
build=$1 work=$2 host=$3 devserver=$4 generator=${5:-Ninja}

rm -rf "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

# Only the public headers are installed.
stray=$(find "$prefix/include" -type f ! -path "$prefix/include/kelvo/*.h")
if [ -n "$stray" ]; then
  echo "installed beside the public headers: $stray" >&2
  exit 1
fi

# The licence and the third-party notices come with the library, and the package metadata names
# the licence and the encoder the library was built with.
for notice in LICENSE THIRD_PARTY.md; do
  [ -s "$prefix/share/doc/kelvo/$notice" ] || { echo "not installed: share/doc/kelvo/$notice" >&2; exit 1; }
done
pc=$(find "$prefix" -name kelvo.pc | head -n 1)
grep -qx 'License: Apache-2.0' "$pc" || { echo "kelvo.pc names no licence" >&2; exit 1; }
config=$(find "$prefix" -name KelvoConfig.cmake | head -n 1)
grep -q 'set(Kelvo_LICENSE "Apache-2.0")' "$config" || { echo "KelvoConfig.cmake names no licence" >&2; exit 1; }
encoder=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --variable=encoder kelvo)
case "$encoder" in
  x264 | openh264) grep -q "set(Kelvo_ENCODER \"$encoder\")" "$config" ||
    { echo "KelvoConfig.cmake and kelvo.pc disagree on the encoder" >&2; exit 1; } ;;
  *) echo "kelvo.pc names no encoder (\"$encoder\")" >&2; exit 1 ;;
esac
echo "installed library: licence Apache-2.0, encoder $encoder"

# The library exports the host-facing types only: every kelvo:: name it exports appears in the
# installed headers.
lib=$(find "$prefix" -name 'libkelvo.so' | head -n 1)
leaked=()
for name in $(nm -DC --defined-only "$lib" | grep -o 'kelvo::[A-Za-z_][A-Za-z0-9_]*' | sort -u); do
  grep -qw -- "${name#kelvo::}" "$prefix"/include/kelvo/*.h || leaked+=("$name")
done
if ((${#leaked[@]})); then
  echo "libkelvo exports names that no public header declares: ${leaked[*]}" >&2
  exit 1
fi

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name kelvo.pc | head -n 1)") \
  cmake -S "$host" -B "$work/build" -G "$generator" -DCMAKE_PREFIX_PATH="$prefix" "${launcher[@]}" >/dev/null
cmake --build "$work/build"

"$work/build/kelvo-package-host-pc" --version
"$work/build/kelvo-package-host" --version
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$work/build/kelvo-package-host" "$devserver"
