#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UBSan) and runs each for a
# bounded time from its seed corpus, as many at once as there are cores. Exits non-zero when a fuzzer finds a crash, a leak or a
# hang; the input that caused it is left in the build folder as <target>-crash-* (or -leak-,
# -timeout-, -oom-), and every target still runs.
#   KELVO_FUZZ_SECONDS   run time of each target (default 30)
#   KELVO_FUZZ_TARGETS   the targets to run (default: all; e.g. "http websocket")
#   KELVO_FUZZ_BUILD_DIR build folder (default build-fuzz, the preset's)
#   KELVO_JOBS           build jobs and fuzzers run at once (default: every core)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KELVO_FUZZ_BUILD_DIR:-build-fuzz}
seconds=${KELVO_FUZZ_SECONDS:-30}
targets=${KELVO_FUZZ_TARGETS:-decode http multipart websocket frame}

# The "fuzz" preset builds in build-fuzz; -B keeps another folder possible.
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --parallel "${KELVO_JOBS:-$(nproc)}" \
  --target $(for t in $targets; do printf 'kelvo_%s_fuzzer ' "$t"; done)

# Each fuzzer silences Qt's and FFmpeg's diagnostics and sets AddressSanitizer's quarantine
# small (fuzz/AsanOptions.cpp); ASAN_OPTIONS still overrides it.

# target: corpus folder, dictionary (or none), largest input
declare -A corpus=([decode]=decode [http]=http [multipart]=multipart [websocket]=websocket [frame]=frames)
declare -A dict=([decode]=records.dict [http]=http.dict [multipart]=multipart.dict [websocket]=websocket.dict [frame]=)
declare -A maxlen=([decode]=8192 [http]=2048 [multipart]=2048 [websocket]=2048 [frame]=16384)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One target: its exit status in $work/<target>.status, its output in $work/<target>.log.
fuzz() {
  local target=$1
  # The fuzzer adds the inputs it finds to its first corpus folder: work on a copy of the seeds.
  mkdir "$work/$target"
  cp "fuzz/corpus/${corpus[$target]}"/* "$work/$target"/
  local options=(-max_total_time="$seconds" -max_len="${maxlen[$target]}" -timeout=10 -rss_limit_mb=1536
                 -artifact_prefix="$build/$target-" -print_final_stats=1)
  [[ -n ${dict[$target]} ]] && options+=(-dict="fuzz/${dict[$target]}")
  local status=0
  "$build/fuzz/kelvo_${target}_fuzzer" "$work/$target" "${options[@]}" 2>"$work/$target.log" || status=$?
  echo "$status" >"$work/$target.status"
}

# A fuzzer keeps one core busy: as many run at once as there are cores, each for its full time.
parallel=${KELVO_JOBS:-$(nproc)}
running=0
for target in $targets; do
  if ((running >= parallel)); then
    wait -n || true
    running=$((running - 1))
  fi
  fuzz "$target" &
  running=$((running + 1))
done
wait || true

failed=()
for target in $targets; do
  echo "== kelvo_${target}_fuzzer: $seconds s"
  if [ "$(cat "$work/$target.status" 2>/dev/null || echo 1)" != 0 ]; then
    failed+=("$target")
    tail -n 60 "$work/$target.log"
  fi
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$work/$target.log" || true
done

if ((${#failed[@]})); then
  echo "fuzzing failed for: ${failed[*]} (any input that caused it is kept in $build/)" >&2
  exit 1
fi
