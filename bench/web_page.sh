#!/usr/bin/env bash
# The web edition's size and speed, in Debian's chromium, headless (through
# tests/web/'s playwright-core):
#   - the site's transfer size: each of its files gzip-compressed (gzip -9,
#     as a static host serves them precompressed), summed;
#   - from the navigation to the first drawn frame: the game's page beside
#     its floor, a bare SDL page of the same toolchain that loads the same
#     font and draws the loading screen's pictures (bench/floor/web/), on
#     one server, taking turns, RUNS of each (default 7), the medians;
#   - the main screen with rain, phone shaped: the 95th percentile of the
#     times between drawn frames over 20 s (bench/web/PageBench.mjs).
# The last lines are one `ratio NAME VALUE` a figure: site_gzip, the size
# over 6 MiB (at most 1); first_frame, the game's median over the floor's
# (at most 2); rain_frame_p95, the percentile over 16.7 ms (at most 1).
#
# Builds nothing: ./scripts/test-web.sh bench builds the site and the floor
# page, installs what this needs, then runs this.
#
#   bench/web_page.sh [RUNS]
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
web_build="${ZAVREL_WEB_BUILD:-$repo/build-web}"
site="$web_build/site"
floor="$web_build/floor/site"
runs="${1:-7}"
for file in "$site/index.html" "$floor/index.html" "$repo/tests/web/node_modules/playwright-core"; do
  if [[ ! -e "$file" ]]; then
    echo "web_page.sh: no $file (run ./scripts/test-web.sh bench)" >&2
    exit 2
  fi
done

gzipped=0
for file in "$site"/*; do
  bytes=$(gzip -9 -c "$file" | wc -c)
  echo "site: $(basename "$file") $(stat -c %s "$file") bytes, $bytes gzip-compressed"
  gzipped=$((gzipped + bytes))
done
echo "site: $gzipped bytes gzip-compressed in all ($(awk -v b="$gzipped" 'BEGIN { printf "%.2f", b / 1048576 }') MiB)"

out="$(mktemp "${TMPDIR:-/tmp}/zavrel-web-bench-XXXXXX")"
trap 'rm -f "$out"' EXIT
node "$repo/bench/web/PageBench.mjs" "$site" "$floor" "$runs" 20 | tee "$out" | grep -v '^figure '
figure() { awk -v name="$1" '$1 == "figure" && $2 == name { print $3 }' "$out"; }

echo "ratio site_gzip $(awk -v b="$gzipped" 'BEGIN { printf "%.2f", b / (6 * 1048576) }')"
echo "ratio first_frame $(awk -v g="$(figure first_frame_game_ms)" -v f="$(figure first_frame_floor_ms)" \
  'BEGIN { printf "%.2f", g / f }')"
echo "ratio rain_frame_p95 $(awk -v p="$(figure rain_frame_p95_ms)" 'BEGIN { printf "%.2f", p / 16.7 }')"
