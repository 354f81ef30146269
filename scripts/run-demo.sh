#!/usr/bin/env bash
# Installs the dependencies, builds, and runs the verification flow against the embedded
# development server.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${KELVO_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --parallel "$(nproc)"
if [ ! -x "$build/examples/demo/kelvo-demo" ]; then
  echo "kelvo-demo is not built yet: the verification flow does not exist in this version." >&2
  exit 2
fi
exec "$build/examples/demo/kelvo-demo" "$@"
