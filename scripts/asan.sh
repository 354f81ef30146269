#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the SDK, the programs and the tests with AddressSanitizer + UndefinedBehaviorSanitizer
# (LeakSanitizer included) and runs the test suite under them. Exits non-zero on any report or
# failing case; a report names the fault and prints its stack in the failing test's output.
# The build folder is the asan preset's, build-asan.
#   KELVO_JOBS           build and test jobs (default: every core)
#   KELVO_ASAN_TESTS     ctest -R regex of the tests to run (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-asan
jobs=${KELVO_JOBS:-$(nproc)}

cmake --preset asan -B "$build" >/dev/null
started=$SECONDS
cmake --build "$build" --parallel "$jobs"
echo "asan build: $((SECONDS - started)) s"

# The sanitizer options, the leak suppressions (third-party libraries only) and the offscreen
# platform come from the asan test preset; the tests that need the plain build (the demo, the
# installed package, the renderings) are left to it.
started=$SECONDS
ctest --preset asan --parallel "$jobs" ${KELVO_ASAN_TESTS:+-R "$KELVO_ASAN_TESTS"}
echo "asan tests: $((SECONDS - started)) s"
