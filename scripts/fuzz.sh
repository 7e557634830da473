#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ (or $FUZZ_BUILD_DIR) and
# runs each for ZAVREL_FUZZ_SECONDS (default 20) from its seed corpus in
# fuzz/corpus/. Fails on the first crash, leak, hang or sanitizer report;
# the input that did it is left in the build folder's artifacts/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${ZAVREL_FUZZ_SECONDS:-20}"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DZAVREL_FUZZ=ON \
  -DZAVREL_BUILD_TESTS=OFF -DZAVREL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_Record fuzz_Config fuzz_Template fuzz_Script
mkdir -p "$build/artifacts"
for name in Record Config Template Script; do
  # What a run finds goes to a scratch copy, so the seeds in the checkout stay as they are.
  work="$build/corpus/$name"
  mkdir -p "$work"
  corpus=$(echo "$name" | tr '[:upper:]' '[:lower:]')
  echo "fuzz_$name: $seconds s"
  "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$name-" "$work" "$root/fuzz/corpus/$corpus" 2>"$build/fuzz_$name.log" ||
    { tail -40 "$build/fuzz_$name.log"; echo "fuzz_$name found a fault; see $build/artifacts" >&2; exit 1; }
  grep -E 'stat::number_of_executed_units' "$build/fuzz_$name.log" || true
done
