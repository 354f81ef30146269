#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# A day at the kiosk: kelvo-demo runs verifications one after the other in one process (success,
# liveness give-up, a person who leaves, registration offline then retry) and this checks what the
# process keeps from person to person:
#   - every outcome is the expected one;
#   - resident memory grows by no more than 5 MiB from run 5 to the last run;
#   - open descriptors and threads end where they were after run 5;
#   - the clip folder is empty after every run.
#   bench/kiosk.sh [<kelvo-demo>] [runs]      (defaults: build/examples/demo/kelvo-demo, 50)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
demo=${1:-$here/../build/examples/demo/kelvo-demo}
runs=${2:-50}
max_growth_kib=$((5 * 1024))

# A runtime folder of this benchmark's own: the clip folder below it holds this process's clips only.
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"

started=$(date +%s)
output=$(XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$demo" --runs "$runs" 2>&1)
status=$?
elapsed=$(($(date +%s) - started))
grep -E '^(Run |Runs:|From run|    )' <<<"$output"
echo "Wall time: ${elapsed} s for $runs runs"

problems=()
[ "$status" = 0 ] || problems+=("kelvo-demo exited with $status")
figures() { # <run> -> "rss fds threads clips"
  sed -nE "s|^Run $1/[0-9]+ [^:]+: .*; rss ([0-9-]+) KiB, fds ([0-9-]+), threads ([0-9-]+), clip files ([0-9?]+)$|\1 \2 \3 \4|p" <<<"$output"
}
unexpected=$(grep -c 'UNEXPECTED' <<<"$output")
[ "$unexpected" = 0 ] || problems+=("$unexpected outcomes were not the expected ones")
done_runs=$(grep -cE "^Run [0-9]+/$runs " <<<"$output")
[ "$done_runs" = "$runs" ] || problems+=("$done_runs of $runs runs reported")
left=$(grep -E "^Run [0-9]+/$runs " <<<"$output" | grep -vc 'clip files 0$')
[ "$left" = 0 ] || problems+=("clips left in the folder after $left runs")
if [ "$runs" -ge 5 ] && [ "$done_runs" = "$runs" ]; then
  read -r rss5 fds5 threads5 _ <<<"$(figures 5)"
  read -r rssN fdsN threadsN _ <<<"$(figures "$runs")"
  growth=$((rssN - rss5))
  echo "Run 5 -> run $runs: resident memory ${growth} KiB ($rss5 -> $rssN), descriptors $fds5 -> $fdsN, threads $threads5 -> $threadsN"
  [ "$growth" -le "$max_growth_kib" ] || problems+=("resident memory grew by $growth KiB (at most $max_growth_kib)")
  [ "$fdsN" = "$fds5" ] || problems+=("descriptors went from $fds5 to $fdsN")
  [ "$threadsN" = "$threads5" ] || problems+=("threads went from $threads5 to $threadsN")
fi

if [ "${#problems[@]}" -gt 0 ]; then
  printf 'MISSED: %s\n' "${problems[@]}"
  exit 1
fi
echo "All goals met"
