#!/usr/bin/env bash
# The tree is formatted by .clang-format, and clang-tidy (.clang-tidy) finds
# nothing in the program's sources (the tests are left to the compiler's
# warnings). Needs a configured build/ (or $BUILD_DIR) for the compile flags.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
cd "$root"
if [ ! -f "$build/compile_commands.json" ]; then
  echo "lint: no $build/compile_commands.json; run scripts/build.sh first" >&2
  exit 2
fi

git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

# The build's GCC-only warning flags mean nothing to clang.
git ls-files 'engine/*.cpp' 'game/*.cpp' 'plugin/*.cpp' 'app/*.cpp' 'service/*.cpp' |
  xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet --extra-arg=-Wno-unknown-warning-option 2>/dev/null
echo "lint: formatted, and clang-tidy found nothing"
