#!/usr/bin/env bash
# Configures and builds into build/ (or $QZ_BUILD_DIR). Extra arguments go to CMake's configure step.
# QZ_BUILD_TARGETS (space-separated) builds only those targets; everything by default.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QZ_BUILD_DIR:-$here/build}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/halvorune-ccache}"
# Clones in other folders share the cache: paths below the source folder are hashed relative to it.
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1
cmake -S "$here" -B "$build" -G Ninja "$@" >/dev/null
targets=()
for t in ${QZ_BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build" -j"${QZ_JOBS:-$(nproc)}" "${targets[@]}"
