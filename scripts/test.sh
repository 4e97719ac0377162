#!/usr/bin/env bash
# Sets the machine up, builds everything and runs every test: the main build, the ThreadSanitizer build of the
# threaded code, the script-level tests under AddressSanitizer and UndefinedBehaviorSanitizer, and short fuzzing
# runs.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/setup.sh"
jobs="${QZ_JOBS:-$(nproc)}"

echo "== build"
QZ_BUILD_DIR="$here/build" bash "$here/scripts/build.sh"
echo "== tests"
ctest --test-dir "$here/build" --output-on-failure -j"$jobs" --timeout 300

# The threaded foundation, the device agent (and the frame graph replayed behind it), the network clients, image
# decoding on worker pools, the pipeline's shared tables and program library, audio (decode workers, streaming
# threads) and the tests labelled "<label>-threads" (the octree's parallel query) again, under ThreadSanitizer.
echo "== tests under ThreadSanitizer"
tsan="$here/build-tsan"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/halvorune-ccache}" CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1
cmake -S "$here" -B "$tsan" -G Ninja -DQZ_SANITIZE=thread -DQZ_BUILD_BENCH=OFF >/dev/null
# The build's target list is read once and matched in the shell: piped into `grep -q`, the listing died of SIGPIPE
# whenever grep had its line before the listing was written out, and pipefail then dropped that target unseen.
known_targets=$'\n'"$(cmake --build "$tsan" --target help)"
tsan_targets=()
for t in tests_base tests_platform tests_gfx tests_framegraph tests_network tests_assets tests_pipeline tests_audio tests_scene tests_bindings halvorune; do
  if [[ "$known_targets" == *$'\n'"$t:"* ]]; then tsan_targets+=("$t"); fi
done
echo "ThreadSanitizer targets: ${tsan_targets[*]}"
if [ ${#tsan_targets[@]} -gt 0 ]; then
  cmake --build "$tsan" -j"$jobs" --target "${tsan_targets[@]}"
  # The GL driver's own threads are not instrumented, so the tests that draw stay out of this pass.
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir "$tsan" --output-on-failure -j"$jobs" --timeout 600 -L 'base|platform|gfx|framegraph|network|assets|pipeline|audio|threads' -E 'GLES3'
  # The device unit's script games on the instrumented executable: the script records and submits from the main
  # thread while the device agent's render thread replays, presents and reads back; each game run gets these options.
  if [ -x "$tsan/app/halvorune" ]; then
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$here/scripts/tsan-suppressions.txt" \
      ctest --test-dir "$tsan" --output-on-failure -j"$jobs" --timeout 600 -R '^(GfxGame|GfxEmptyGame|GfxTriangleGame)\.'
  fi
fi

# On CI a clean clone keeps one sanitizer build at a time: each goes once its tests have passed.
if [ "${CI:-}" = "true" ]; then rm -rf "$tsan"; fi

if [ -f "$here/scripts/asan.sh" ]; then
  echo "== script-level tests under AddressSanitizer and UndefinedBehaviorSanitizer"
  bash "$here/scripts/asan.sh"
  if [ "${CI:-}" = "true" ]; then rm -rf "${QZ_ASAN_BUILD_DIR:-$here/build-asan}"; fi
fi

if [ -f "$here/scripts/fuzz.sh" ]; then
  echo "== fuzzing"
  bash "$here/scripts/fuzz.sh"
fi
echo "== all tests passed"
