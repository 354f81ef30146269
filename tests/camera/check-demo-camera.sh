#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# kelvo-demo --camera qt: a whole headless verification filmed by the test camera through Qt
# Multimedia, in each recording mode.
#   check-demo-camera.sh <kelvo-demo> <folder of the test camera's plugin>
set -uo pipefail
demo=$1 plugin=$2
export GST_PLUGIN_PATH=$plugin GST_REGISTRY=$plugin/registry.bin GST_REGISTRY_FORK=no
unset KELVO_FAKE_CAMERA_CONTROL

failures=0
for mode in full compact video; do
  output=$("$demo" --headless --camera qt --mode "$mode" 2>&1)
  status=$?
  problem=""
  [ "$status" = 0 ] || problem="exit code $status, expected 0"
  grep -q '^Camera: qt' <<<"$output" || problem="${problem:+$problem; }no line 'Camera: qt'"
  grep -q 'virtual' <<<"$output" && problem="${problem:+$problem; }the virtual camera filmed"
  grep -Eq '^Verification succeeded in' <<<"$output" || problem="${problem:+$problem; }no success"
  if [ -n "$problem" ]; then
    echo "FAILED --mode $mode: $problem"
    echo "$output" | grep -v 'libx264\|mp4 @' | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok     --mode $mode: $(grep '^Verification' <<<"$output")"
  fi
done
exit $((failures > 0))
