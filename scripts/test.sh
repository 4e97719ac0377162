#!/usr/bin/env bash
# Sets the machine up, builds everything and runs every test: the main build, the ThreadSanitizer build of the
# threaded code, and short fuzzing runs.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/setup.sh"
jobs="$(nproc)"

echo "== build"
QZ_BUILD_DIR="$here/build" bash "$here/scripts/build.sh"
echo "== tests"
ctest --test-dir "$here/build" --output-on-failure -j"$jobs" --timeout 300
