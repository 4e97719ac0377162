#!/usr/bin/env bash
# Makes a fresh Debian 12 machine ready to build and test the runtime. Idempotent, asks nothing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
deps="$here/.deps"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

packages=(
  build-essential cmake ninja-build ccache pkg-config git python3
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libopenal-dev libopenal1 libmpg123-dev libvorbis-dev libmp3lame-dev libcurl4-openssl-dev libuv1-dev
  libsqlite3-dev sqlite3 zlib1g-dev libpng-dev libjpeg62-turbo-dev libwebp-dev libtinyxml2-dev
  rapidjson-dev libboost-container-dev libboost-graph-dev libtet1.5-dev libminizip-dev
  libmeshoptimizer-dev libconcurrentqueue-dev libicu-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  xvfb xauth xdotool x11-utils imagemagick
  libfreetype-dev libfontconfig-dev fonts-dejavu-core libx11-dev libxft-dev
  clang libclang-rt-14-dev
  libc-ares2 libnghttp2-14 libbrotli1 libuv1 libssl3 libicu72
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# V8 10.2 comes from Debian's libnode. Its -dev package conflicts with the machine's nodejs, so the two
# packages are unpacked into a folder of our own instead of being installed.
v8="$deps/libnode"
if [ ! -f "$v8/usr/include/node/v8-version.h" ] || [ ! -e "$v8/usr/lib/x86_64-linux-gnu/libnode.so.108" ]; then
  echo "setup: unpacking V8 (libnode108, libnode-dev) into $v8"
  tmp="$(mktemp -d)"
  ( cd "$tmp" && { apt-get download libnode108 libnode-dev >/dev/null 2>&1 || { $SUDO apt-get update -qq && apt-get download libnode108 libnode-dev; }; } )
  mkdir -p "$v8"
  for deb in "$tmp"/*.deb; do dpkg -x "$deb" "$v8"; done
  rm -rf "$tmp"
  # The -dev package's libnode.so link points at the versioned file; make sure it resolves inside the prefix.
  ln -sf libnode.so.108 "$v8/usr/lib/x86_64-linux-gnu/libnode.so"
fi
grep -q '#define V8_MAJOR_VERSION 10' "$v8/usr/include/node/v8-version.h" || { echo "setup: unexpected V8 version" >&2; exit 1; }
echo "setup: ready"
