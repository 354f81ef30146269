#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every check: each fuzzer for a
# bounded time, the configuration store under ThreadSanitizer, every test offscreen, then every
# test again under AddressSanitizer + UndefinedBehaviorSanitizer. A failing check does not stop
# the later ones; the exit code is non-zero when any failed.
#   KELVO_BUILD_DIR     build folder (default build)
#   KELVO_FUZZ_SECONDS  fuzzing time per target (default 30; 0 skips the fuzzers)
#   KELVO_SKIP_TSAN=1   skips the ThreadSanitizer build
#   KELVO_SKIP_ASAN=1   skips the AddressSanitizer build (scripts/asan.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${KELVO_BUILD_DIR:-build}
cmake --preset dev -B "$build"
started=$SECONDS
cmake --build "$build" --parallel "$(nproc)"
echo "build: $((SECONDS - started)) s"

failed=()
if [ "${KELVO_FUZZ_SECONDS:-30}" != 0 ]; then
  bash scripts/fuzz.sh || failed+=(fuzzer)
fi
if [ "${KELVO_SKIP_TSAN:-0}" != 1 ]; then
  bash scripts/tsan.sh || failed+=(tsan)
fi

started=$SECONDS
# The test preset runs in the preset's own folder (ctest mixes up --test-dir with --preset).
if [ "$build" = build ]; then
  ctest --preset dev --parallel "$(nproc)" || failed+=(tests)
else
  QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure --timeout 300 --no-tests=error \
    --parallel "$(nproc)" || failed+=(tests)
fi
echo "tests: $((SECONDS - started)) s"

if [ "${KELVO_SKIP_ASAN:-0}" != 1 ]; then
  bash scripts/asan.sh || failed+=(asan)
fi

if ((${#failed[@]})); then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
