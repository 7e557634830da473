#!/usr/bin/env bash
# Start to the first drawn frame: `zavrel --headless --frames 1 --screenshot F`
# (a new player's first frame, written as a PNG) beside its floor,
# build/bench/zavrel_bare_sdl --frames 1 --screenshot F (SDL's software
# renderer on the same 720x1280 surface, the game's font, one line of text,
# the same PNG writing), each from the shell's fork to the process's end.
# Runs alternate, RUNS of each (default 7), so both see the same machine;
# prints the medians and their ratio. Each game run starts from an empty data
# folder, as a new player does.
#
# Builds nothing: run ./scripts/build.sh first.
#
#   bench/startup_time.sh [RUNS]
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$repo/build}"
game="$build/app/zavrel"
floor="$build/bench/zavrel_bare_sdl"
runs="${1:-7}"
for tool in "$game" "$floor"; do
    if [[ ! -x "$tool" ]]; then
        echo "startup_time.sh: no $tool (run ./scripts/build.sh)" >&2
        exit 2
    fi
done

work="$(mktemp -d "${TMPDIR:-/tmp}/zavrel-startup-XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Milliseconds one command takes, from fork to reaped.
took() {
    local start end
    start=$(date +%s%N)
    "$@" > /dev/null 2>&1
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f", m / 1000 }'; }

games=()
floors=()
# One of each first, untimed: the libraries and files come into the cache.
took "$game" --headless --data-dir "$work/warm" --frames 1 --screenshot "$work/warm.png" > /dev/null
took "$floor" --frames 1 --screenshot "$work/warm-floor.png" > /dev/null
for ((i = 0; i < runs; ++i)); do
    games+=("$(took "$game" --headless --data-dir "$work/data$i" --frames 1 --screenshot "$work/game$i.png")")
    [[ -s "$work/game$i.png" ]] || { echo "startup_time.sh: the game drew no frame" >&2; exit 1; }
    floors+=("$(took "$floor" --frames 1 --screenshot "$work/floor$i.png")")
    [[ -s "$work/floor$i.png" ]] || { echo "startup_time.sh: the floor drew no frame" >&2; exit 1; }
done
game_ms=$(printf '%s\n' "${games[@]}" | median)
floor_ms=$(printf '%s\n' "${floors[@]}" | median)
echo "start to first frame, median of $runs: game $game_ms ms, floor $floor_ms ms," \
    "x_floor $(awk -v g="$game_ms" -v f="$floor_ms" 'BEGIN { printf "%.2f", g / f }')"
