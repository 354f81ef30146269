#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the api tests with ThreadSanitizer and runs the configuration store's concurrency test.
# Exits non-zero on a data race (or any failing case).
#   KELVO_TSAN_BUILD_DIR build folder (default build-tsan)
#   KELVO_JOBS           build jobs (default: every core)
#   KELVO_TSAN_FILTER    gtest filter (default: the configuration store's cases)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KELVO_TSAN_BUILD_DIR:-build-tsan}
filter=${KELVO_TSAN_FILTER:-AppConfigTest.*}

cmake --preset tsan -B "$build" >/dev/null
cmake --build "$build" --target kelvo_api_tests --parallel "${KELVO_JOBS:-$(nproc)}"

export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
"$build/tests/api/kelvo_api_tests" --gtest_filter="$filter"
