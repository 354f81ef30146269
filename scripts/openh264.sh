#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the camera layer with the OpenH264 encoder (-DKELVO_ENCODER=openh264) and runs the movie
# writer's tests and the recorded-clip tests on it: the files it writes must be what the recorder
# promises (H.264 Main, MP4, the asked bit rate) and pass the development server in every mode.
#   KELVO_OPENH264_BUILD_DIR build folder (default build-openh264)
#   KELVO_JOBS               build jobs (default: every core)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KELVO_OPENH264_BUILD_DIR:-build-openh264}

cmake --preset openh264 -B "$build" >/dev/null
cmake --build "$build" --target kelvo_capture_tests --parallel "${KELVO_JOBS:-$(nproc)}"

export QT_QPA_PLATFORM=offscreen KELVO_TEST_DATA=$PWD/tests/data
"$build/tests/capture/kelvo_capture_tests" --gtest_filter='MovieWriterTest.*:RecordedClipTest.*'
