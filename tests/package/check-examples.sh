#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds examples/minimal and examples/qml against the SDK that package_host installed, with the
# test's hands added, and runs each to a verification against kelvo-devserver, filmed by the
# test camera: each must print "Verification succeeded".
#   check-examples.sh <install prefix> <work folder> <kelvo-devserver> <test camera folder> [generator]
set -euo pipefail
prefix=$1 work=$2 devserver=$3 camera=$4 generator=${5:-Ninja}
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$work"
mkdir -p "$work"

# The README shows examples/minimal/main.cpp whole: the first C++ block after its mention.
source=$here/../..
awk '/A whole Widgets host is `examples\/minimal\/main.cpp`/ { found = 1; next }
     found && /^```cpp$/ { inside = 1; next }
     inside && /^```$/ { exit }
     inside { print }' "$source/README.md" >"$work/readme-minimal.cpp"
if ! diff -u "$source/examples/minimal/main.cpp" "$work/readme-minimal.cpp" >"$work/readme.diff"; then
  echo "the README's copy of examples/minimal/main.cpp differs from the file:" >&2
  cat "$work/readme.diff" >&2
  exit 1
fi
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$here/examples" -B "$work/build" -G "$generator" -DCMAKE_PREFIX_PATH="$prefix" "${launcher[@]}" >/dev/null
cmake --build "$work/build" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }

"$devserver" --port 0 --quiet >"$work/server.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
url=
for _ in $(seq 100); do
  url=$(grep -o 'listening on [^ ]*' "$work/server.log" | head -n 1 | cut -d' ' -f3 || true)
  [ -n "$url" ] && break
  sleep 0.1
done
[ -n "$url" ] || { echo "kelvo-devserver did not start:" >&2; cat "$work/server.log" >&2; exit 1; }

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} QT_QUICK_BACKEND=software
export GST_PLUGIN_PATH=$camera GST_REGISTRY=$camera/registry.bin GST_REGISTRY_FORK=no
# The SDK's console lines (a line per streamed frame, among others) are not the examples' output.
export QT_LOGGING_RULES='kelvo.info=false'
status=0
for example in minimal qml; do
  started=$SECONDS
  "$work/build/$example/kelvo-$example" "$url" >"$work/$example.log" 2>&1 || true
  if grep -qx 'Verification succeeded' "$work/$example.log"; then
    echo "kelvo-$example: Verification succeeded ($((SECONDS - started)) s)"
  else
    echo "kelvo-$example did not succeed:" >&2
    sed 's/^/    /' "$work/$example.log" >&2
    status=1
  fi
done
exit $status
