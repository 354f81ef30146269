#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs the dependencies, builds everything and runs every check: the sources' layout, each fuzzer for a
# bounded time, the configuration store under ThreadSanitizer, the movie writer on OpenH264, then
# the tests. Each test runs once, under the strongest checks it can take: with the AddressSanitizer
# stage on, that stage runs every test under AddressSanitizer + UndefinedBehaviorSanitizer, and the
# plain build runs only those that need it (the demo, the installed package, the renderings, the screen reader's view, the capture
# guidance on the recorder screen, the verifications over a throttled link: test preset "shipping"); with it off, the plain build runs them all. A failing check does not stop the
# later ones; the exit code is non-zero when any failed.
#   KELVO_BUILD_DIR     build folder (default build; another one runs every test in it)
#   KELVO_FUZZ_SECONDS  fuzzing time per target (default 20; 0 skips the fuzzers)
#   KELVO_SKIP_TSAN=1   skips the ThreadSanitizer build
#   KELVO_SKIP_ASAN=1   skips the AddressSanitizer build (scripts/asan.sh)
#   KELVO_SKIP_OPENH264=1 skips the OpenH264 encoder's build (scripts/openh264.sh)
#   KELVO_CCACHE=0      compiles without ccache
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${KELVO_BUILD_DIR:-build}
# Every build of this script (and the installed-package test's) goes through ccache, keyed on paths
# relative to the checkout, so a later run from another clone reuses what an earlier one compiled.
# KELVO_CCACHE=0 compiles everything afresh.
if [ "${KELVO_CCACHE:-1}" != 0 ] && command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=true CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-15G}
  # Each compile hashes the precompiled header it includes (150-200 MB): the inode cache hashes
  # each such file once instead of once per compile, which made a build of cache hits 4x faster.
  export CCACHE_INODECACHE=true
  ccache --zero-stats >/dev/null
fi
cmake --preset dev -B "$build"
started=$SECONDS
cmake --build "$build" --parallel "$(nproc)"
echo "build: $((SECONDS - started)) s"

failed=()
# Every C and C++ file of ours laid out as .clang-format says (by Debian 12's clang-format 14, which
# scripts/setup.sh installs); `clang-format -i <file>` puts a file that fails right.
started=$SECONDS
git ls-files -z -- src include tests tools bench fuzz examples | grep -z -E '\.(cpp|h|c)$' |
  xargs -0 -r clang-format --dry-run --Werror || failed+=(format)
echo "format: $((SECONDS - started)) s"

# The AddressSanitizer build waits for no test: it runs beside the stages below at the lowest
# processor and disk priority, in the time their tests leave the machine idle, and
# scripts/asan.sh then finds it done (or finishes it, and shows any error).
asan_build=
if [ "${KELVO_SKIP_ASAN:-0}" != 1 ]; then
  cmake --preset asan -B build-asan >/dev/null
  nice -n 19 ionice -c 3 cmake --build build-asan --parallel "$(nproc)" >build-asan/background-build.log 2>&1 &
  asan_build=$!
fi
export KELVO_FUZZ_SECONDS=${KELVO_FUZZ_SECONDS:-20}
if [ "$KELVO_FUZZ_SECONDS" != 0 ]; then
  started=$SECONDS
  bash scripts/fuzz.sh || failed+=(fuzzer)
  echo "fuzzers: $((SECONDS - started)) s"
fi
if [ "${KELVO_SKIP_TSAN:-0}" != 1 ]; then
  started=$SECONDS
  bash scripts/tsan.sh || failed+=(tsan)
  echo "tsan: $((SECONDS - started)) s"
fi

if [ "${KELVO_SKIP_OPENH264:-0}" != 1 ]; then
  started=$SECONDS
  bash scripts/openh264.sh || failed+=(openh264)
  echo "openh264: $((SECONDS - started)) s"
fi

started=$SECONDS
# The test preset runs in the preset's own folder (ctest mixes up --test-dir with --preset).
if [ "$build" = build ]; then
  preset=dev
  [ "${KELVO_SKIP_ASAN:-0}" = 1 ] || preset=shipping
  ctest --preset "$preset" --parallel "$(nproc)" || failed+=(tests)
else
  QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure --timeout 300 --no-tests=error \
    --parallel "$(nproc)" || failed+=(tests)
fi
echo "tests: $((SECONDS - started)) s"

if [ "${KELVO_SKIP_ASAN:-0}" != 1 ]; then
  started=$SECONDS
  wait "$asan_build" || true
  echo "asan build, the rest of its time in the background: $((SECONDS - started)) s"
  bash scripts/asan.sh || failed+=(asan)
fi

command -v ccache >/dev/null && [ -n "${CCACHE_BASEDIR:-}" ] && ccache --show-stats | head -n 4
if ((${#failed[@]})); then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
