#!/usr/bin/env bash
# Runs a GoogleTest program as SHARDS processes at once (default: one a
# core), each its share of the tests (gtest's own sharding), and fails if
# any of them does, showing that one's output. Extra arguments go to each.
#   scripts/shards.sh PROGRAM LOG_FOLDER [GTEST_ARGUMENTS...]
set -euo pipefail
program="$1"
logs="$2"
shift 2
shards="${SHARDS:-$(nproc)}"
mkdir -p "$logs"
pids=()
for ((i = 0; i < shards; i++)); do
  GTEST_TOTAL_SHARDS="$shards" GTEST_SHARD_INDEX="$i" "$program" --gtest_brief=1 "$@" > "$logs/shard-$i.log" 2>&1 &
  pids+=($!)
done
failed=0
for ((i = 0; i < shards; i++)); do
  if wait "${pids[$i]}"; then
    grep -a -E '^\[==========\]|^\[  (PASSED|SKIPPED) ' "$logs/shard-$i.log" | sed "s/^/shard $i: /"
  else
    echo "shard $i of $shards failed (exit $?); its output, kept in $logs/shard-$i.log:" >&2
    cat "$logs/shard-$i.log" >&2
    failed=1
  fi
done
exit "$failed"
