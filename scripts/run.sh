#!/usr/bin/env bash
# Installs what is missing for playing, builds the game alone (no service,
# tests, benchmarks or tools but the icon generator) into build-play/ (or
# $BUILD_DIR), and starts it. Arguments go to the game.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" play
export BUILD_DIR="${BUILD_DIR:-$root/build-play}"
build="$BUILD_DIR"
# Optimised as the tests' build is (-O2), without its debugging information:
# a player has no use for it, and it is a good part of the compile time.
"$root/scripts/build.sh" -DZAVREL_BUILD_TESTS=OFF -DZAVREL_BUILD_BENCH=OFF -DZAVREL_BUILD_SERVICE=OFF \
  -DZAVREL_BUILD_TOOLS=OFF -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG"
if [ $# -gt 0 ]; then
  exec "$build/app/zavrel" "$@"
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/app/zavrel"
fi
# No display: the demo, a short automatic session that leaves screenshots.
shots="${ZAVREL_DEMO_DIR:-$build/demo}"
mkdir -p "$shots"
# Only what the demo itself leaves, so a folder given by the user is safe.
rm -rf "$shots/data" "$shots/state.json" "$shots"/[0-9][0-9]-*.png
cd "$shots"
"$build/app/zavrel" --headless --data-dir "$shots/data" --script "$root/scripts/demo.script"
echo "Demo screenshots: $shots"
ls "$shots"/*.png
