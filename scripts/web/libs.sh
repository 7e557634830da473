#!/usr/bin/env bash
# Builds the C libraries the game links, for WebAssembly, from Debian's own
# source packages at the versions Debian ships (those of the -dev packages the
# desktop build installs), and installs them into build-web/deps/. Each is
# built once: a stamp names its version, and a new version builds it again.
# The sources come through a private list of Debian's source archive, the
# same archive this machine's apt already uses, so the system's lists are
# left alone.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
web_install "${web_packages[@]}"
web_toolchain

deps="$web_build/deps"
src="$web_build/src"
apt_dir="$web_build/apt"
mkdir -p "$deps" "$src" "$apt_dir/lists/partial"

# The archive's entries, from the system's own sources, as deb-src.
make_sources() {
  local out="$apt_dir/sources.list" f
  : >"$out.tmp"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^deb \(.*debian.*\)$/deb-src \1/p' "$f" >>"$out.tmp"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # deb822 stanzas: keep Debian's, turned into deb-src.
    python3 - "$f" >>"$out.tmp" <<'PY'
import sys
text = open(sys.argv[1]).read()
for stanza in text.split("\n\n"):
    fields = {}
    for line in stanza.splitlines():
        if line.startswith("#") or ":" not in line or line.startswith(" "):
            continue
        k, v = line.split(":", 1)
        fields[k.strip()] = v.strip()
    if "deb" not in fields.get("Types", "").split() or "debian" not in fields.get("URIs", ""):
        continue
    opts = f"[signed-by={fields['Signed-By']}] " if fields.get("Signed-By", "").startswith("/") else ""
    for uri in fields["URIs"].split():
        for suite in fields.get("Suites", "").split():
            print(f"deb-src {opts}{uri} {suite} {fields.get('Components', 'main')}")
PY
  done
  sort -u "$out.tmp" >"$out"
  rm -f "$out.tmp"
  if [ ! -s "$out" ]; then
    echo "libs: no Debian archive found in /etc/apt/sources.list*" >&2
    exit 1
  fi
}

apt_private=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "APT::Get::Only-Source=true")

# The version Debian ships of a -dev package, as its source's version.
shipped_version() {
  local v
  v="$(apt-cache policy "$1" | awk '/Candidate:/{print $2}')"
  if [ -z "$v" ] || [ "$v" = "(none)" ]; then
    echo "libs: Debian has no $1 here (apt-get update?)" >&2
    exit 1
  fi
  # A binary-only rebuild (+bN) comes from the source without it.
  echo "${v%+b[0-9]*}"
}

lists_fresh=""
fetch() { # SOURCE-PACKAGE VERSION -> sets $dir to the unpacked sources
  local pkg="$1" version="$2"
  local upstream="${version#*:}"
  upstream="${upstream%-*}"
  dir="$src/$pkg-${version#*:}"
  if [ -f "$dir/.unpacked" ]; then return 0; fi
  if [ -z "$lists_fresh" ]; then
    make_sources
    apt-get "${apt_private[@]}" update >"$apt_dir/update.log" 2>&1 || {
      cat "$apt_dir/update.log" >&2
      exit 1
    }
    lists_fresh=1
  fi
  rm -rf "$dir" "$src/tmp-$pkg"
  mkdir -p "$src/tmp-$pkg"
  (cd "$src/tmp-$pkg" && apt-get "${apt_private[@]}" source "$pkg=$version" >fetch.log 2>&1) || {
    cat "$src/tmp-$pkg/fetch.log" >&2
    exit 1
  }
  local unpacked
  unpacked="$(find "$src/tmp-$pkg" -mindepth 1 -maxdepth 1 -type d | head -1)"
  mv "$unpacked" "$dir"
  rm -rf "$src/tmp-$pkg"
  touch "$dir/.unpacked"
}

# Every library is optimised for size as the game is, and without threads
# (the page runs without cross-origin isolation, so without shared memory).
# The flags are the build type's, so the configure checks link unoptimised:
# an optimised link of each small check would take seconds.
export EM_PKG_CONFIG_PATH="$deps/lib/pkgconfig"
cmake_common=(-G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_INSTALL_PREFIX="$deps" -DCMAKE_PREFIX_PATH="$deps"
  -DCMAKE_FIND_ROOT_PATH="$deps" "-DCMAKE_CROSSCOMPILING_EMULATOR=$(command -v node);--no-experimental-fetch" -DBUILD_SHARED_LIBS=OFF -DCMAKE_POLICY_DEFAULT_CMP0074=NEW
  -DCMAKE_C_FLAGS_MINSIZEREL="-Oz -DNDEBUG" -DCMAKE_CXX_FLAGS_MINSIZEREL="-Oz -DNDEBUG")

cmake_build() { # SOURCE-DIR BUILD-DIR CMAKE-ARGS...
  local s="$1" b="$2"
  shift 2
  emcmake cmake -S "$s" -B "$b" "${cmake_common[@]}" "$@" >"$b.configure.log" 2>&1 || {
    tail -40 "$b.configure.log" >&2
    return 1
  }
  cmake --build "$b" -j "$web_jobs" >"$b.build.log" 2>&1 || {
    tail -40 "$b.build.log" >&2
    return 1
  }
  cmake --install "$b" >"$b.install.log" 2>&1
}

build_zlib() {
  # Its own configure: the CMake file wants the Windows resources Debian's
  # source leaves out.
  local b="$1"
  rm -rf "$b"
  cp -a "$dir" "$b"
  (cd "$b" && CFLAGS="-Oz" emconfigure ./configure --static --prefix="$deps" >"$b.configure.log" 2>&1 &&
    emmake make -j "$web_jobs" libz.a >"$b.build.log" 2>&1 && emmake make install >"$b.install.log" 2>&1) || {
    tail -n 40 "$b.configure.log" "$b.build.log" >&2
    return 1
  }
}
build_libpng() {
  cmake_build "$dir" "$1" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DZLIB_ROOT="$deps" \
    -DZLIB_LIBRARY="$deps/lib/libz.a" -DZLIB_INCLUDE_DIR="$deps/include"
}
build_freetype() {
  cmake_build "$dir" "$1" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON -DZLIB_LIBRARY="$deps/lib/libz.a" -DZLIB_INCLUDE_DIR="$deps/include"
}
build_pcre2() {
  cmake_build "$dir" "$1" -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF -DPCRE2_SUPPORT_JIT=OFF \
    -DPCRE2_SUPPORT_UNICODE=ON -DPCRE2_BUILD_PCRE2_8=ON -DPCRE2_BUILD_PCRE2_16=OFF -DPCRE2_BUILD_PCRE2_32=OFF
}
build_libogg() {
  cmake_build "$dir" "$1" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
}
build_libvorbis() {
  cmake_build "$dir" "$1" -DOGG_ROOT="$deps" -DBUILD_TESTING=OFF
}
build_libsndfile() {
  # WAV and its other built-in formats (the game ships WAV); Ogg goes through SDL_mixer.
  cmake_build "$dir" "$1" -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DENABLE_CPACK=OFF \
    -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=OFF -DBUILD_REGTEST=OFF -DENABLE_PACKAGE_CONFIG=ON \
    -DINSTALL_PKGCONFIG_MODULE=ON
}
build_sdl2() {
  cmake_build "$dir" "$1" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF
}
# SDL_image, SDL_ttf and SDL_mixer write a pkg-config file for shared
# builds only; the static ones get theirs here, naming what they link.
write_pc() { # NAME VERSION REQUIRES LIBS
  local v="${2#*:}"
  v="${v%%[-+]*}"
  cat >"$deps/lib/pkgconfig/$1.pc" <<PC
prefix=$deps
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: $1
Description: $1 for WebAssembly
Version: $v
Requires: $3
Libs: -L\${libdir} $4
Cflags: -I\${includedir}/SDL2
PC
}
build_sdl2_image() {
  cmake_build "$dir" "$1" -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
    -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_SVG=ON -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_JPG=OFF \
    -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF \
    -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF \
    -DSDL2IMAGE_XV=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_TESTS=OFF
  write_pc SDL2_image "$version" "sdl2 libpng" "-lSDL2_image"
}
build_sdl2_ttf() {
  cmake_build "$dir" "$1" -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF
  write_pc SDL2_ttf "$version" "sdl2 freetype2" "-lSDL2_ttf"
}
build_sdl2_mixer() {
  cmake_build "$dir" "$1" -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
    -DSDL2MIXER_VORBIS=VORBISFILE -DSDL2MIXER_WAVE=ON -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
    -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_CMD=OFF
  write_pc SDL2_mixer "$version" "sdl2 vorbisfile" "-lSDL2_mixer"
}
build_nlohmann_json() {
  cmake_build "$dir" "$1" -DJSON_BuildTests=OFF -DJSON_Install=ON
}
build_libmd() {
  # The game's MD5.
  local b="$1"
  rm -rf "$b"
  cp -a "$dir" "$b"
  (cd "$b" && CFLAGS="-Oz" emconfigure ./configure --disable-shared --enable-static --prefix="$deps" \
    >"$b.configure.log" 2>&1 &&
    emmake make -j "$web_jobs" >"$b.build.log" 2>&1 && emmake make install >"$b.install.log" 2>&1) || {
    tail -n 40 "$b.configure.log" "$b.build.log" >&2
    return 1
  }
}

# dev package, source package, build function; in the order they depend on each other.
libs=(
  "zlib1g-dev zlib build_zlib"
  "libpng-dev libpng1.6 build_libpng"
  "libfreetype-dev freetype build_freetype"
  "libpcre2-dev pcre2 build_pcre2"
  "libogg-dev libogg build_libogg"
  "libvorbis-dev libvorbis build_libvorbis"
  "libsndfile1-dev libsndfile build_libsndfile"
  "libsdl2-dev libsdl2 build_sdl2"
  "libsdl2-image-dev libsdl2-image build_sdl2_image"
  "libsdl2-ttf-dev libsdl2-ttf build_sdl2_ttf"
  "libsdl2-mixer-dev libsdl2-mixer build_sdl2_mixer"
  "nlohmann-json3-dev nlohmann-json3 build_nlohmann_json"
  "libmd-dev libmd build_libmd"
)

only="${1:-}"
for entry in "${libs[@]}"; do
  read -r dev pkg fn <<<"$entry"
  [ -n "$only" ] && [ "$only" != "$pkg" ] && continue
  version="$(shipped_version "$dev")"
  stamp="$deps/.built-$pkg"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ]; then
    continue
  fi
  fetch "$pkg" "$version"
  echo "libs: building $pkg $version"
  b="$web_build/libs/$pkg"
  mkdir -p "$web_build/libs"
  rm -rf "$b"
  "$fn" "$b"
  echo "$version" >"$stamp"
done
