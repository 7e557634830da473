#!/usr/bin/env bash
# Builds the web edition (scripts/web.sh) and runs its tests in a real
# browser: Debian's chromium, headless, driven by playwright-core from npm
# (tests/web/package.json and its lockfile), against the site served on a
# free loopback port. The tests' screenshots go to build-web/test-shots/.
# The cash-out tests post to a real zavrel-feedback: the desktop build's
# (build/, or $BUILD_DIR), built here unless ZAVREL_FEEDBACK names one.
#
#   scripts/test-web.sh         the tests
#   scripts/test-web.sh bench   the benchmarks instead (bench/web_page.sh)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/web/env.sh"
command="${1:-test}"
case "$command" in
  test | bench) ;;
  *)
    echo "usage: scripts/test-web.sh [bench]" >&2
    exit 2
    ;;
esac
web_install chromium python3
# Debian's npm, unless a node of another origin brought its own.
command -v npm >/dev/null 2>&1 || web_install nodejs npm
"$root/scripts/web.sh"
(cd "$root/tests/web" && npm ci --no-audit --no-fund --silent)
export ZAVREL_SITE="$web_build/site"

if [ "$command" = bench ]; then
  # The floor of the page's start: a bare SDL page of the same toolchain.
  web_toolchain
  export EM_PKG_CONFIG_PATH="$web_build/deps/lib/pkgconfig"
  emcmake cmake -S "$root/bench/floor/web" -B "$web_build/floor" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_PREFIX_PATH=$web_build/deps" \
    "-DCMAKE_FIND_ROOT_PATH=$web_build/deps" "-DZAVREL_ROOT=$root" >"$web_build/floor.configure.log" 2>&1 || {
    tail -n 40 "$web_build/floor.configure.log" >&2
    exit 1
  }
  cmake --build "$web_build/floor" -j "$web_jobs"
  exec "$root/bench/web_page.sh"
fi

if [ -z "${ZAVREL_FEEDBACK:-}" ]; then
  "$root/scripts/setup.sh" dev
  BUILD_TARGETS=zavrel-feedback "$root/scripts/build.sh"
  export ZAVREL_FEEDBACK="${BUILD_DIR:-$root/build}/service/zavrel-feedback"
fi
cd "$root/tests/web"
export ZAVREL_SHOTS="$web_build/test-shots"
rm -rf "$ZAVREL_SHOTS"
node --test --test-concurrency=1 web.test.mjs
