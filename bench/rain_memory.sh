#!/usr/bin/env bash
# Resident memory of a headless drawing run with rain, beside its floor in
# the same run: the bare SDL program (SDL's software renderer on the same
# 720x1280 surface, the game's font, one line of text) drawing as many frames.
# Builds nothing: pass the build folder (default build/ under the repo), which
# holds bench/zavrel_rain_draw and bench/zavrel_bare_sdl.
#
# zavrel_rain_draw plays a returning player's main screen with rain back to
# back (the open switch off, so the rain button starts a rain at once, without
# a video: sound, drops, rainbow, the rain's taps with their saves and
# floating texts), drawing every frame, and prints its resident memory at each
# minute of game time, so growth with the number of rains shows. The peaks
# are read by /usr/bin/time (%M, the largest resident set).
#
#   bench/rain_memory.sh [BUILD_DIR] [SECONDS]   (default 600 s of game time)
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$repo/build}"
seconds="${2:-600}"
run="$build/bench/zavrel_rain_draw"
bare="$build/bench/zavrel_bare_sdl"
for binary in "$run" "$bare"; do
    if [[ ! -x "$binary" ]]; then
        echo "rain_memory.sh: no '$binary' (build the zavrel_rain_draw and zavrel_bare_sdl targets)" >&2
        exit 2
    fi
done
if [[ ! -x /usr/bin/time ]]; then
    echo "rain_memory.sh: /usr/bin/time is needed to read the peaks" >&2
    exit 2
fi

tmp="$(mktemp -d "${TMPDIR:-/tmp}/zavrel-rain-memory-XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
frames=$((seconds * 60))

if ! /usr/bin/time -f %M -o "$tmp/game.peak" "$run" "$seconds" > "$tmp/game.txt" 2>&1; then
    echo "rain_memory.sh: the drawing run failed:" >&2
    tail -n 20 "$tmp/game.txt" >&2
    exit 1
fi
if ! /usr/bin/time -f %M -o "$tmp/bare.peak" "$bare" --frames "$frames" > "$tmp/bare.txt" 2>&1; then
    echo "rain_memory.sh: the bare SDL program failed:" >&2
    tail -n 20 "$tmp/bare.txt" >&2
    exit 1
fi

mib() { awk -v kb="$1" 'BEGIN { printf "%.1f", kb / 1024 }'; }
grep -E '^(before|at) ' "$tmp/game.txt" | sed 's/^/  /'
game_kb=$(tail -n 1 "$tmp/game.peak")
bare_kb=$(tail -n 1 "$tmp/bare.peak")
echo "peak resident, $seconds s of game time drawn with rain: $(mib "$game_kb") MiB"
echo "peak resident, bare SDL drawing $frames frames:        $(mib "$bare_kb") MiB"
echo "x_floor: $(awk -v g="$game_kb" -v b="$bare_kb" 'BEGIN { printf "%.2f", g / b }')"
