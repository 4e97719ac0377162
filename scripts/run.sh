#!/usr/bin/env bash
# Sets the machine up, builds the executable (only what the game needs, not the tests) and runs it on the sample
# game in game/. Arguments reach the game's scripts as process.argv. Without a display the game runs under a
# virtual X server.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/setup.sh"
QZ_BUILD_DIR="${QZ_BUILD_DIR:-$here/build}" QZ_BUILD_TARGETS=halvorune bash "$here/scripts/build.sh"
exe="${QZ_BUILD_DIR:-$here/build}/app/halvorune"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$exe" "$@"
fi
exec "$exe" "$@"
