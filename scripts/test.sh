#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every check: the decoder fuzzer for a
# bounded time, the configuration store under ThreadSanitizer, then every test offscreen.
#   KELVO_BUILD_DIR     build folder (default build)
#   KELVO_FUZZ_SECONDS  fuzzing time (default 60; 0 skips the fuzzer)
#   KELVO_SKIP_TSAN=1   skips the ThreadSanitizer build
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${KELVO_BUILD_DIR:-build}
cmake --preset dev -B "$build"
started=$SECONDS
cmake --build "$build" --parallel "$(nproc)"
echo "build: $((SECONDS - started)) s"

if [ "${KELVO_FUZZ_SECONDS:-60}" != 0 ]; then
  bash scripts/fuzz.sh
fi
if [ "${KELVO_SKIP_TSAN:-0}" != 1 ]; then
  bash scripts/tsan.sh
fi

export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 300
