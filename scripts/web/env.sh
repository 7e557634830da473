# Sourced by the web scripts: the emscripten toolchain of Debian's package,
# with a configuration of our own. Debian's cache is read-only and frozen, so
# emcc could build none of the system libraries it lacks: the configuration
# here points at a cache under build-web/ (Debian's files linked into it) and
# lets emcc add to it. Nothing here downloads anything.
web_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
web_build="${ZAVREL_WEB_BUILD:-$web_root/build-web}"
web_jobs="${ZAVREL_WEB_JOBS:-6}"

web_packages=(emscripten cmake ninja-build pkg-config dpkg-dev python3 gzip)

web_install() { # PACKAGE... : installs the Debian packages that are missing
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || {
      echo "web: these packages are missing and this user cannot install them: ${missing[*]}" >&2
      return 1
    }
    sudo=sudo
  fi
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

web_toolchain() { # sets EM_CONFIG and friends; makes the cache when it is missing
  local debian=/usr/share/emscripten
  local version
  version="$(dpkg-query -W -f='${Version}' emscripten)"
  local cache="$web_build/em-cache"
  export EM_CONFIG="$web_build/emscripten.config"
  if [ ! -f "$cache/.debian-version" ] || [ "$(cat "$cache/.debian-version")" != "$version" ]; then
    rm -rf "$cache"
    mkdir -p "$web_build"
    # A tree of links: the libraries Debian built are used as they are, and
    # what emcc builds more lands beside them.
    cp -rs "$debian/cache" "$cache"
    rm -f "$cache/cache.lock"
    echo "$version" >"$cache/.debian-version"
  fi
  sed -e "s|^FROZEN_CACHE *=.*|FROZEN_CACHE = False|" "$debian/.emscripten" >"$EM_CONFIG.tmp"
  # The JavaScript emcc makes takes node's fetch for a browser's and cannot
  # load its own WebAssembly file in node (configure checks run programs).
  sed -i -e "s|^NODE_JS *=.*|NODE_JS = ['$(command -v node)', '--no-experimental-fetch']|" "$EM_CONFIG.tmp"
  printf "\nCACHE = '%s'\nPORTS = '%s'\n" "$cache" "$web_build/em-ports" >>"$EM_CONFIG.tmp"
  mv "$EM_CONFIG.tmp" "$EM_CONFIG"
  export EM_CACHE="$cache"
  # emcc's JavaScript optimiser needs Debian's node-acorn, which a node not
  # from Debian does not look for.
  export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
  export EM_FROZEN_CACHE=0
}
