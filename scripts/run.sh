#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game. Arguments go to the game.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build="${BUILD_DIR:-$root/build}"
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
