#!/usr/bin/env bash
# Installs what is missing for developing, builds everything into build/ (or
# $BUILD_DIR), and runs the whole test suite.
# ZAVREL_SANITIZE=1 builds into build-sanitize/ with ASan and UBSan.
# A warning fails the build (the sanitized one excepted: ASan makes GCC warn
# inside libstdc++'s regex).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" dev
if [ "${ZAVREL_SANITIZE:-0}" = "1" ]; then
  export BUILD_DIR="${BUILD_DIR:-$root/build-sanitize}"
  "$root/scripts/build.sh" -DZAVREL_SANITIZE=ON
else
  "$root/scripts/build.sh" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
fi
build="${BUILD_DIR:-$root/build}"
# Without a display the window tests run in a virtual one.
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && command -v xvfb-run > /dev/null; then
  exec xvfb-run -a ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
fi
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
