#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs the dependencies, builds the SDK and the demo host, and runs one whole verification
# against the development server embedded in the demo. Without a display the run is headless:
# a scripted user presses what a person would, one line is printed per screen, then the
# outcome, and the exit code tells it (0 succeeded). With a display the demo's window opens.
#
#   bash scripts/run-demo.sh [--xvfb] [kelvo-demo options]
#     --mode full|compact|video     recording mode the embedded server serves
#     --scenario liveness-fails=4   a scripted server outcome (repeatable)
#     --server URL                  run against another server, e.g. kelvo-devserver --port P
#     --camera virtual              the camera (default: a real one, else the virtual camera)
#     --screens DIR                 save each screen as a PNG
#     --xvfb                        (first) a real X window under Xvfb, driven by the scripted user,
#                                   a screenshot per screen in $build/demo-screens unless --screens
#   KELVO_BUILD_DIR  build folder (default build)
set -euo pipefail
cd "$(dirname "$0")/.."

xvfb=0
if [ "${1:-}" = --xvfb ]; then
  xvfb=1
  shift
fi

bash scripts/setup.sh
build=${KELVO_BUILD_DIR:-build}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake --preset dev -B "$build" "${launcher[@]}" >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target kelvo-demo
demo=$build/examples/demo/kelvo-demo

if ((xvfb)); then
  args=("$@")
  [[ " $* " == *" --screens"* ]] || args+=(--screens "$build/demo-screens")
  exec xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
    env QT_QPA_PLATFORM=xcb "$demo" --headless "${args[@]}"
fi
exec "$demo" "$@"
