#!/usr/bin/env bash
# Resident memory of a headless drawing run with rain, beside its floor in
# the same run: the bare SDL program (SDL, SDL_image and SDL_ttf alone, SDL's
# software renderer on the same 720x1280 surface) holding the same pictures at
# the sizes the run drew them at, the texts of its busiest frame in the game's
# font, and drawing that frame as many times as the run drew frames. The run
# writes down what the floor holds (bench/floor/FloorList.h) as it goes.
# Builds nothing: pass the build folder (default build/ under the repo), which
# holds bench/zavrel_rain_draw and bench/zavrel_bare_sdl.
#
# zavrel_rain_draw plays a returning player's main screen with rain back to
# back (the open switch off, so the rain button starts a rain at once, without
# a video: sound, drops, rainbow, the rain's taps with their saves and
# floating texts), drawing every frame, and prints its resident memory at each
# minute of game time, so growth with the number of rains shows. The peaks
# are read by /usr/bin/time (%M, the largest resident set). The last line is
# `ratio rain_peak VALUE`: the run's peak over the floor's.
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

if ! /usr/bin/time -f %M -o "$tmp/game.peak" "$run" "$seconds" "$tmp/floor.list" > "$tmp/game.txt" 2>&1; then
    echo "rain_memory.sh: the drawing run failed:" >&2
    tail -n 20 "$tmp/game.txt" >&2
    exit 1
fi
if ! /usr/bin/time -f %M -o "$tmp/bare.peak" "$bare" --list "$tmp/floor.list" --frames "$frames" > "$tmp/bare.txt" 2>&1; then
    echo "rain_memory.sh: the bare SDL program failed:" >&2
    tail -n 20 "$tmp/bare.txt" >&2
    exit 1
fi

mib() { awk -v kb="$1" 'BEGIN { printf "%.1f", kb / 1024 }'; }
grep -E '^(before|at) ' "$tmp/game.txt" | sed 's/^/  /'
game_kb=$(tail -n 1 "$tmp/game.peak")
bare_kb=$(tail -n 1 "$tmp/bare.peak")
held=$(grep -cE '^(picture|hold) ' "$tmp/floor.list" || true)
texts=$(grep -c '^text ' "$tmp/floor.list" || true)
echo "peak resident, $seconds s of game time drawn with rain: $(mib "$game_kb") MiB"
echo "peak resident, bare SDL holding its $held pictures and $texts texts, drawing $frames frames: $(mib "$bare_kb") MiB"
echo "ratio rain_peak $(awk -v g="$game_kb" -v b="$bare_kb" 'BEGIN { printf "%.2f", g / b }')"
