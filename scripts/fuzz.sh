#!/usr/bin/env bash
# Builds the reply-decoder fuzzer with clang (libFuzzer, AddressSanitizer, UBSan) and runs it for
# a bounded time from the seed corpus. Exits non-zero when the fuzzer finds a crash; the input
# that caused it is left in the build folder as crash-*.
#   KELVO_FUZZ_SECONDS   run time (default 60)
#   KELVO_FUZZ_BUILD_DIR build folder (default build-fuzz)
#   KELVO_JOBS           build jobs (default: every core)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KELVO_FUZZ_BUILD_DIR:-build-fuzz}
seconds=${KELVO_FUZZ_SECONDS:-60}

CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELVO_FUZZ=ON -DKELVO_TESTS=OFF -DKELVO_BENCH=OFF >/dev/null
cmake --build "$build" --target kelvo_decode_fuzzer --parallel "${KELVO_JOBS:-$(nproc)}"

# The fuzzer adds the inputs it finds to its first corpus folder: work on a copy of the seeds.
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp fuzz/corpus/decode/* "$corpus"/

"$build/fuzz/kelvo_decode_fuzzer" "$corpus" \
  -dict=fuzz/records.dict \
  -max_total_time="$seconds" \
  -max_len=8192 \
  -timeout=10 \
  -artifact_prefix="$build/" \
  -print_final_stats=1
