#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
# ZAVREL_SANITIZE=1 builds into build-sanitize/ with ASan and UBSan.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
if [ "${ZAVREL_SANITIZE:-0}" = "1" ]; then
  export BUILD_DIR="${BUILD_DIR:-$root/build-sanitize}"
  "$root/scripts/build.sh" -DZAVREL_SANITIZE=ON
else
  "$root/scripts/build.sh"
fi
build="${BUILD_DIR:-$root/build}"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
