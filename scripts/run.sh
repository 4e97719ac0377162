#!/usr/bin/env bash
# Sets the machine up, builds the executable (only what the game needs, not the tests) and runs it on a game:
#   bash scripts/run.sh [GAME_FOLDER] [arguments...]
# GAME_FOLDER (a folder holding main.js) defaults to the sample game in game/; the game's files are used where
# they are, so an edited main.js runs at once. A first argument that is neither a folder nor an option (one
# beginning with '-') ends the script with a line saying so. The arguments reach the game's scripts as
# jsb.process.argv. Without a display the game runs under a virtual X server.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
game="$here/game"
if [ $# -gt 0 ] && [ -d "$1" ]; then
  game="$(cd "$1" && pwd)"
  shift
elif [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  # Not an option and no folder: most likely a mistyped game folder, which must not start the sample game.
  echo "run.sh: '$1' is neither a game folder nor an option (options begin with '-'); nothing was run" >&2
  exit 2
fi
if [ ! -f "$game/main.js" ]; then
  echo "run.sh: the game folder $game holds no main.js; nothing was run" >&2
  exit 2
fi
bash "$here/scripts/setup.sh"
build="${QZ_BUILD_DIR:-$here/build}"
QZ_BUILD_DIR="$build" QZ_BUILD_TARGETS=halvorune bash "$here/scripts/build.sh"

# The engine reads its game below its own folder (then its data/ and Resources/ sub-folders): a folder of its own
# holds the executable, with the game folder linked in as data/ and the engine's script adapter beside it unless
# the game brings its own.
play="$build/play"
rm -rf "$play"
mkdir -p "$play"
ln -f "$build/app/halvorune" "$play/halvorune" 2>/dev/null || cp "$build/app/halvorune" "$play/halvorune"
ln -s "$game" "$play/data"
[ -e "$game/jsb-adapter" ] || ln -s "$here/game/jsb-adapter" "$play/jsb-adapter"

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$play/halvorune" "$@"
fi
exec "$play/halvorune" "$@"
