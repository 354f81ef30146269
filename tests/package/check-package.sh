#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds and installs the SDK as it ships (a build that asks for no development facility, so
# without the virtual camera), builds the host project against the install and runs it on the
# test camera.
#   check-package.sh <source dir> <work dir> <host project> <kelvo-devserver> <generator> <test camera's plugin folder> [<SDK build dir>]
# The SDK's build folder defaults to <work dir>/sdk. One beside the development build's own (at the
# same depth below the sources) gives every compile the same relative paths as that build's, so
# that ccache, keyed on paths relative to the checkout, serves each source the two builds compile
# alike from the development build's compile.
set -euo pipefail
source=$1 work=$2 host=$3 devserver=$4 generator=${5:-Ninja} camera=$6 sdk=${7:-$2/sdk}

rm -rf "$work" "$sdk"
mkdir -p "$work"
prefix=$work/prefix
launchers=()
command -v ccache >/dev/null && launchers=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$source" -B "$sdk" -G "$generator" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVO_TESTS=OFF \
  -DKELVO_BENCH=OFF "${launchers[@]}" >/dev/null
grep -q '^KELVO_VIRTUAL_CAMERA:BOOL=OFF$' "$sdk/CMakeCache.txt" || {
  echo "a build that does not ask for it has the virtual camera" >&2
  exit 1
}
cmake --build "$sdk" --target kelvo kelvo_qml kelvo_qmlplugin >"$work/sdk.log" 2>&1 || { cat "$work/sdk.log"; exit 1; }
cmake --install "$sdk" --prefix "$prefix" >/dev/null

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
  # kelvo::staticMetaObject: the namespace's meta-object, which Q_NAMESPACE_EXPORT declares in Step.h.
  if [ "$name" = kelvo::staticMetaObject ]; then
    grep -qw Q_NAMESPACE_EXPORT "$prefix"/include/kelvo/Step.h && continue
  fi
  grep -qw -- "${name#kelvo::}" "$prefix"/include/kelvo/*.h || leaked+=("$name")
done
if ((${#leaked[@]})); then
  echo "libkelvo exports names that no public header declares: ${leaked[*]}" >&2
  exit 1
fi

# No virtual camera inside: not one of its functions.
if nm -C "$lib" | grep -q 'VirtualCamera'; then
  echo "the installed library has the virtual camera: $(nm -C "$lib" | grep -m1 VirtualCamera)" >&2
  exit 1
fi

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name kelvo.pc | head -n 1)") \
  cmake -S "$host" -B "$work/build" -G "$generator" -DCMAKE_PREFIX_PATH="$prefix" "${launcher[@]}" >/dev/null
cmake --build "$work/build"

"$work/build/kelvo-package-host-pc" --version
"$work/build/kelvo-package-host" --version
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

# A whole verification on a real camera: the test camera, which Qt lists like a webcam. The host's
# settings file (QSettings' names: organization "Kelvo", the program's name, under XDG_CONFIG_HOME)
# has the trust settings planted in it, and the environment asks for the virtual camera: the
# library as it ships ignores both (it has no virtual camera, and films the test camera) and says
# so on the console, which the host silences and QT_LOGGING_RULES opens again.
config=$work/config
mkdir -p "$config/Kelvo"
cat >"$config/Kelvo/kelvo-package-host.ini" <<'INI'
[General]
KelvoCamera=virtual
KelvoAllowCleartext=true
KelvoAllowedLinkOrigins=https://media.example.com
KelvoOAuthClientIdentifier=planted
KelvoOAuthClientPassword=planted
KelvoTrustedCertificates=/nonexistent/authority.pem
KelvoPinnedPublicKeys=cHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHA=
faceDetectorCascadePath=/nonexistent/cascade.xml
INI
KELVO_CAMERA=virtual XDG_CONFIG_HOME=$config QT_LOGGING_RULES=kelvo.info=true \
  GST_PLUGIN_PATH=$camera GST_REGISTRY=$camera/registry.bin GST_REGISTRY_FORK=no \
  "$work/build/kelvo-package-host" "$devserver" >"$work/planted.log" 2>&1 || {
  tail -n 40 "$work/planted.log" >&2
  exit 1
}
grep -E '^(Verification|[A-Za-z]+VC)' "$work/planted.log" || true
grep -q "KelvoCamera in .*kelvo-package-host.ini is ignored" "$work/planted.log" || {
  echo "the settings file's KelvoCamera was not named as ignored:" >&2
  grep -i 'kelvocamera\|ignored' "$work/planted.log" >&2
  exit 1
}
grep -m1 "KelvoCamera in .* is ignored" "$work/planted.log"
grep -m1 "KELVO_CAMERA in the environment is ignored" "$work/planted.log" || {
  echo "the environment's KELVO_CAMERA was not named as ignored:" >&2
  grep -i 'camera\|ignored' "$work/planted.log" >&2
  exit 1
}
