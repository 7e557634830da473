#!/usr/bin/env bash
# Start to the first drawn frame: `zavrel --headless --frames 1 --screenshot F`
# (a new player's first frame, written as a PNG) beside its floor,
# build/bench/zavrel_bare_sdl --list L --frames 1 --screenshot F: SDL alone
# decoding the same picture files at the same sizes, laying out the same texts
# in the same font, drawing them on SDL's software renderer on the same
# 720x1280 surface and writing the PNG as the game does (the list L is the
# game's first frame, written once beforehand by build/bench/zavrel_floor_list).
# Each is timed from the shell's fork to the process's end.
#
# The game starts two ways, each from an empty data folder as a new player
# does: a first start with an empty cache folder (every picture rasterised,
# and kept), and a next start with the cache folder a start before it filled.
# The runs take turns, RUNS of each (default 7), so all see the same machine
# and disk; prints the medians, then one `ratio NAME VALUE` line a figure:
# first_start and next_start, each the game's median over the floor's.
#
# Builds nothing: run ./scripts/build.sh first.
#
#   bench/startup_time.sh [RUNS]
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$repo/build}"
game="$build/app/zavrel"
floor="$build/bench/zavrel_bare_sdl"
lister="$build/bench/zavrel_floor_list"
runs="${1:-7}"
for tool in "$game" "$floor" "$lister"; do
    if [[ ! -x "$tool" ]]; then
        echo "startup_time.sh: no $tool (run ./scripts/build.sh)" >&2
        exit 2
    fi
done

work="$(mktemp -d "${TMPDIR:-/tmp}/zavrel-startup-XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Microseconds one command takes, from fork to reaped.
took() {
    local start end
    start=$(date +%s%N)
    "$@" > /dev/null 2>&1
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
}

# The game as a player's desktop starts it: its folders from the XDG
# variables, the cache folder given.
start_game() {
    local home="$1" cache="$2" shot="$3"
    mkdir -p "$home"
    took env ZAVREL_SEED=1 HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_STATE_HOME="$home/state" \
        XDG_CACHE_HOME="$cache" "$game" --headless --frames 1 --screenshot "$shot"
}

median() { sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f", m / 1000 }'; }

"$lister" "$work/first-frame.list" || { echo "startup_time.sh: the first frame's list was not written" >&2; exit 1; }

firsts=()
nexts=()
floors=()
# One of each first, untimed: the libraries and files come into the page
# cache, and the next starts' cache folder is filled.
start_game "$work/warm" "$work/cache-next" "$work/warm.png" > /dev/null
took "$floor" --list "$work/first-frame.list" --frames 1 --screenshot "$work/warm-floor.png" > /dev/null
for ((i = 0; i < runs; ++i)); do
    firsts+=("$(start_game "$work/first$i" "$work/cache-first$i" "$work/first$i.png")")
    [[ -s "$work/first$i.png" ]] || { echo "startup_time.sh: the game drew no frame" >&2; exit 1; }
    nexts+=("$(start_game "$work/next$i" "$work/cache-next" "$work/next$i.png")")
    [[ -s "$work/next$i.png" ]] || { echo "startup_time.sh: the game drew no frame from its cache" >&2; exit 1; }
    cmp -s "$work/first$i.png" "$work/next$i.png" ||
        { echo "startup_time.sh: the frame drawn from the cache differs from the first" >&2; exit 1; }
    floors+=("$(took "$floor" --list "$work/first-frame.list" --frames 1 --screenshot "$work/floor$i.png")")
    [[ -s "$work/floor$i.png" ]] || { echo "startup_time.sh: the floor drew no frame" >&2; exit 1; }
done
first_ms=$(printf '%s\n' "${firsts[@]}" | median)
next_ms=$(printf '%s\n' "${nexts[@]}" | median)
floor_ms=$(printf '%s\n' "${floors[@]}" | median)
ratio() { awk -v g="$1" -v f="$floor_ms" 'BEGIN { printf "%.2f", g / f }'; }
echo "start to first frame, median of $runs: first start $first_ms ms, next start $next_ms ms, floor $floor_ms ms"
echo "ratio first_start $(ratio "$first_ms")"
echo "ratio next_start $(ratio "$next_ms")"
