#!/usr/bin/env bash
# Installs what is missing for developing, builds everything into build/ (or
# $BUILD_DIR), and runs the whole test suite.
# ZAVREL_SANITIZE=1 builds the suite (and only what it needs) into
# build-sanitize/ with ASan and UBSan and runs it, one process a core; any
# report, from it or from a program it starts, fails the run.
# ZAVREL_TSAN=1 builds the tests of the parts that run threads into
# build-tsan/ with ThreadSanitizer and runs them in one process; any report,
# from it or from a service it starts, fails the run.
# A warning fails the build (the sanitized ones excepted: ASan makes GCC warn
# inside libstdc++'s regex, TSan at every atomic fence).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" dev

if [ "${ZAVREL_TSAN:-0}" = "1" ]; then
  build="${BUILD_DIR:-$root/build-tsan}"
  BUILD_DIR="$build" BUILD_TARGETS=zavrel_tsan_tests "$root/scripts/build.sh" -DZAVREL_TSAN=ON
  logs="$build/tsan-reports"
  rm -rf "$logs"
  mkdir -p "$logs"
  # The packages are checked by the other builds; nothing in them runs threads.
  status=0
  TSAN_OPTIONS="suppressions=$root/tests/tsan.supp log_path=$logs/report second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
    "$build/tests/zavrel_tsan_tests" --gtest_filter='-FeedbackPackage.*' --gtest_brief=1 || status=$?
  if compgen -G "$logs/report.*" > /dev/null; then
    cat "$logs"/report.*
    echo "ThreadSanitizer reports: $(compgen -G "$logs/report.*" | wc -l) processes (kept in $logs)" >&2
    exit 1
  fi
  exit "$status"
fi

run=()
# Without a display the window tests run in a virtual one.
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && command -v xvfb-run > /dev/null; then
  run=(xvfb-run -a)
fi

if [ "${ZAVREL_SANITIZE:-0}" = "1" ]; then
  build="${BUILD_DIR:-$root/build-sanitize}"
  # The benchmarks and the other asset tools are left out: no test runs them.
  BUILD_DIR="$build" BUILD_TARGETS="zavrel_tests zavrel_soundgen" "$root/scripts/build.sh" -DZAVREL_SANITIZE=ON
  # Reports go to files, so one from a program a test starts (the game, the
  # service) fails the run even where the test does not look at how it ended.
  logs="$build/sanitizer-reports"
  rm -rf "$logs"
  mkdir -p "$logs"
  export ASAN_OPTIONS="log_path=$logs/asan ${ASAN_OPTIONS:-}" UBSAN_OPTIONS="log_path=$logs/ubsan ${UBSAN_OPTIONS:-}"
  export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp ${LSAN_OPTIONS:-}"
  # The suite runs as one process a core (gtest's shards), not CTest's
  # process a test: starting the instrumented program fifteen hundred times
  # takes longer than its tests. Each process starts its own PostgreSQL.
  # Then the tests that are CTest's alone (the tools' checks).
  status=0
  ${run[@]+"${run[@]}"} "$root/scripts/shards.sh" "$build/tests/zavrel_tests" "$build/shards" || status=$?
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -LE 'gtest|fixture' || status=$?
  # A process whose leak suppressions were used writes only their counts.
  if reports=$(grep -l -E 'ERROR: |runtime error: |WARNING: ' "$logs"/* 2> /dev/null); then
    while read -r report; do cat "$report"; done <<< "$reports"
    echo "sanitizer reports from $(echo "$reports" | wc -l) processes (kept in $logs)" >&2
    exit 1
  fi
  exit "$status"
fi

build="${BUILD_DIR:-$root/build}"
"$root/scripts/build.sh" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
${run[@]+"${run[@]}"} ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
