#!/usr/bin/env bash
# Builds the web edition (scripts/web.sh) and runs its tests in a real
# browser: Debian's chromium, headless, driven by playwright-core from npm
# (tests/web/package.json and its lockfile), against the site served on a
# free loopback port. The tests' screenshots go to build-web/test-shots/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/web/env.sh"
web_install chromium python3
# Debian's npm, unless a node of another origin brought its own.
command -v npm >/dev/null 2>&1 || web_install nodejs npm
"$root/scripts/web.sh"
cd "$root/tests/web"
npm ci --no-audit --no-fund --silent
export ZAVREL_SITE="$web_build/site"
export ZAVREL_SHOTS="$web_build/test-shots"
rm -rf "$ZAVREL_SHOTS"
node --test --test-concurrency=1 web.test.mjs
