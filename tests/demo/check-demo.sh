#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs kelvo-demo headless through each case and checks its exit code, its output and the
# screenshots it saved.
#   check-demo.sh <kelvo-demo> <work dir>
set -uo pipefail
demo=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
# A runtime folder of our own: the clip folder below it holds only what these runs record.
mkdir -m 700 "$work/runtime" && export XDG_RUNTIME_DIR=$work/runtime

# arguments | exit code | a line of the output (extended regex) | a screenshot it saved
cases=(
  "--national-code 0013542418|1|^Verification failed: .+ \\(code InvalidIdentity\\) in|01-AlertVC.png"
  "--scenario out-of-service=Closed-for-maintenance|1|^Verification failed: Closed-for-maintenance \\(code OutOfService\\) in|01-OutOfServiceVC.png"
  "--scenario liveness-fails=4|1|^Verification failed: .+ \\(code LivenessRefused, cause: Liveness could not be confirmed|"
  "--server http://127.0.0.1:1 --timeout 60|1|^Verification failed: .+ \\(code NoNetwork\\) in|"
  "--mode sideways|2|--mode takes full, compact or video|"
  "--runs 4|0|^Runs: 4; outcomes as expected: 4 of 4; clip folder empty after every run: yes|"
)
# One whole run in a real X window too, where sizing, focus and input are the window system's.
if command -v xvfb-run >/dev/null; then
  cases+=("--xvfb --mode compact|0|^Verification succeeded in|04-RecorderVC.png")
fi

failures=0
for i in "${!cases[@]}"; do
  IFS='|' read -r args code line shot <<<"${cases[$i]}"
  shots=$work/$i
  run=("$demo")
  if [[ $args == --xvfb* ]]; then
    args=${args#--xvfb }
    run=(xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb "$demo")
  fi
  # shellcheck disable=SC2086
  output=$("${run[@]}" --headless --screens "$shots" $args 2>&1)
  status=$?
  problem=""
  [ "$status" = "$code" ] || problem="exit code $status, expected $code"
  grep -Eq -- "$line" <<<"$output" || problem="${problem:+$problem; }no line matching '$line'"
  [ -z "$shot" ] || [ -s "$shots/$shot" ] || problem="${problem:+$problem; }no screenshot $shot"
  if [ -n "$problem" ]; then
    echo "FAILED ${cases[$i]%%|*}: $problem"
    echo "$output" | grep -v 'libx264\|mp4 @' | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok     ${cases[$i]%%|*}"
  fi
done
exit $((failures > 0))
