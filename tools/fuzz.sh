#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour
# sanitizers) in their own build folder and runs each for a while, starting
# from its seed corpus under tests/fuzz/corpus/. Prints how many inputs each
# ran; a crash, a leak or undefined behaviour fails the run and leaves the
# input beside the build.
#   tools/fuzz.sh [seconds per target]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build_dir=${VELTRANE_FUZZ_BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRANE_FUZZ=ON \
  -DVELTRANE_BUILD_TESTS=OFF -DVELTRANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target fuzz_targets >/dev/null
mkdir -p "$build_dir/findings"
status=0
for corpus in tests/fuzz/corpus/*/; do
  reader=$(basename "$corpus")
  work="$build_dir/corpus/$reader"
  mkdir -p "$work"
  log="$build_dir/findings/$reader.log"
  # A scratch corpus, so that the seeds in the tree stay as they are.
  if "$build_dir/tests/fuzz/fuzz_$reader" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$build_dir/findings/$reader-" "$work" "$corpus" >"$log" 2>&1; then
    runs=$(grep -Eo 'Done [0-9]+ runs' "$log" | grep -Eo '[0-9]+' || echo "?")
    echo "fuzz $reader: $runs inputs in ${seconds} s, no finding"
  else
    echo "fuzz $reader: FINDING (see $log)"
    tail -n 30 "$log"
    status=1
  fi
done
exit $status
