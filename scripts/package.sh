#!/usr/bin/env bash
# Builds the executable and lays out a folder that can be moved and shipped as it is: halvorune, the engine's
# library and V8 in lib/ (found through the RUNPATHs $ORIGIN/lib and $ORIGIN), the script adapter and the sample
# game. A game replaces main.js and adds its own files; see the README.
#   bash scripts/package.sh [folder]     (default out/halvorune)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QZ_BUILD_DIR:-$here/build}"
dest="${1:-$here/out/halvorune}"
bash "$here/scripts/setup.sh"
QZ_BUILD_DIR="$build" QZ_BUILD_TARGETS=halvorune bash "$here/scripts/build.sh"
cmake --install "$build" --prefix "$dest" --strip >/dev/null
echo "package: $dest"
