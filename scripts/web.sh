#!/usr/bin/env bash
# The game as a web page, built with Debian's emscripten:
#   scripts/web.sh              installs what is missing, builds the libraries
#                               (once) and the game into build-web/site/
#   scripts/web.sh serve [PORT] that, then serves build-web/site/ on
#                               127.0.0.1 (PORT, default 8080) until stopped
# ZAVREL_WEB_FEEDBACK_URL sets where the page posts cash-outs.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/web/env.sh"

command="${1:-build}"
case "$command" in
  build | serve) ;;
  *)
    echo "usage: scripts/web.sh [serve [PORT]]" >&2
    exit 2
    ;;
esac

web_install "${web_packages[@]}" fonts-dejavu-core
"$web_root/scripts/web/libs.sh"
web_toolchain

game_build="$web_build/game"
export EM_PKG_CONFIG_PATH="$web_build/deps/lib/pkgconfig"
emcmake cmake -S "$web_root" -B "$game_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" -DZAVREL_HARDENING=OFF -DZAVREL_BUILD_TESTS=OFF \
  -DZAVREL_BUILD_BENCH=OFF -DZAVREL_BUILD_SERVICE=OFF -DZAVREL_BUILD_TOOLS=OFF \
  "-DCMAKE_PREFIX_PATH=$web_build/deps" "-DCMAKE_FIND_ROOT_PATH=$web_build/deps" \
  "-DOPENSSL_ROOT_DIR=$web_build/deps" "-DZAVREL_WEB_FEEDBACK_URL=${ZAVREL_WEB_FEEDBACK_URL:-}" \
  "-DCMAKE_CROSSCOMPILING_EMULATOR=$(command -v node);--no-experimental-fetch" >"$web_build/game.configure.log" 2>&1 || {
  tail -n 40 "$web_build/game.configure.log" >&2
  exit 1
}
cmake --build "$game_build" -j "$web_jobs"
# The site is what the build put in its folder.
rm -rf "$web_build/site"
cp -r "$game_build/site" "$web_build/site"
echo "Site: $web_build/site"

if [ "$command" = serve ]; then
  port="${2:-8080}"
  exec python3 "$web_root/scripts/web/serve.py" "$web_build/site" "$port"
fi
