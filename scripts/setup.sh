#!/usr/bin/env bash
# Installs the Debian packages that are missing, for one of two uses:
#   scripts/setup.sh play   building and playing the game (scripts/run.sh)
#   scripts/setup.sh dev    that, and the service, the tests, the benchmarks,
#                           the linters and the fuzzers (scripts/test.sh);
#                           the default
# Does nothing when they are all present already.
set -euo pipefail

# What the game's build and the game itself need; the font is opened at run time,
# elfutils names the frames of error reports.
play=(
  build-essential cmake ninja-build pkg-config
  nlohmann-json3-dev libcurl4-openssl-dev libpcre2-dev libmd-dev
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libsndfile1-dev libpng-dev fonts-dejavu-core
  libdw-dev
)

# The feedback service and its package checks, the test and benchmark
# libraries (OpenSSL for the tests' TLS clients), the virtual display, the FTP
# server of the network tests, the validators of the desktop entry and the
# AppStream metadata, and clang for the linters and the fuzzers.
dev=(
  libssl-dev libcpp-httplib-dev libmicrohttpd-dev libgnutls28-dev libsqlite3-dev libpq-dev postgresql haproxy lintian systemd
  file appstream desktop-file-utils man-db
  libx11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  python3-pyftpdlib
  clang libclang-rt-14-dev clang-format clang-tidy
)

case "${1:-dev}" in
  play) packages=("${play[@]}") ;;
  dev) packages=("${play[@]}" "${dev[@]}") ;;
  *)
    echo "usage: scripts/setup.sh [play|dev]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    sudo="sudo"
  else
    echo "setup: these packages are missing and this user cannot install them: ${missing[*]}" >&2
    exit 1
  fi
fi
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
