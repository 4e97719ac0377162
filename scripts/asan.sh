#!/usr/bin/env bash
# Builds the engine, the binding, network, asset, pipeline, audio, scene, deforming-model, light-probe, skeletal-
# runtime (Spine and DragonBones) and animation-player tests with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan and runs them: the binding kit's and the core binding unit's tests, the script-level ones included (they
# run the instrumented executable on their games under tests/games, which get the sanitizer options below), and the
# others. V8 itself comes uninstrumented from the system packages, so leak detection is off for the script-level
# tests: its allocations would be reported as leaks of ours. Every other ASan and UBSan finding fails the run.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QZ_ASAN_BUILD_DIR:-$here/build-asan}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/halvorune-ccache}" CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1

# The executables export no symbols (see the map): the uninstrumented V8 library would otherwise bind its
# shared-pointer releases to our instrumented copies and fail their type checks.
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQZ_SANITIZE="address;undefined" -DQZ_BUILD_BENCH=OFF \
  "-DCMAKE_EXE_LINKER_FLAGS=-Wl,--version-script=$here/scripts/sanitizer-exports.map"
cmake --build "$build" -j"${QZ_JOBS:-$(nproc)}" --target halvorune tests_bindings tests_application tests_base tests_jswrapper tests_network tests_assets tests_pipeline tests_audio tests_scene tests_gi tests_framegraph tests_spine tests_dragonbones tests_editor_support tests_models tests_platform tests_gles3 tests_gfx

export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Every unit's script games run the same way, each on its own folder under tests/games (audio on OpenAL's wave
# backend, the light-probe unit's views after their owners are dropped among them, and the sweep, which calls every
# registered member with foreign receivers and bad values).
# The games' test suites are listed one per line in asan-script-games.txt, which merges as a union of lines.
mapfile -t script_games < <(grep -v '^#' "$here/scripts/asan-script-games.txt" | grep .)
ctest --test-dir "$build" --output-on-failure -j"${QZ_JOBS:-$(nproc)}" \
  -R "^($(IFS='|'; echo "${script_games[*]}"))\\."
# The script engine's own tests, on a real isolate.
ctest --test-dir "$build" --output-on-failure -j"${QZ_JOBS:-$(nproc)}" -L script
# The HTTP client, XMLHttpRequest and the downloader, whose objects may be destroyed by their own callbacks.
ctest --test-dir "$build" --output-on-failure -j"${QZ_JOBS:-$(nproc)}" -L network
# Images, codecs and textures involve no script engine, so leaks count there; the drawing tests are left out
# because the GL driver keeps memory until the process ends.
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1" \
  ctest --test-dir "$build" --output-on-failure -j"${QZ_JOBS:-$(nproc)}" -L assets -E 'GLES3'
# The pipeline's built-in tables, descriptor sets, program and pass utilities and the program library, with leaks
# counted; the tests that compile on the GL driver stay out, as for the assets.
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1" \
  ctest --test-dir "$build" --output-on-failure -j"${QZ_JOBS:-$(nproc)}" -L pipeline -E 'GLES3'
# The frame graph on the stand-in device, with leaks counted: its pools and present targets hold device objects
# by reference and give them back with gc; the GL run stays out, as for the assets.
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1" \
  ctest --test-dir "$build" --output-on-failure -j"${QZ_JOBS:-$(nproc)}" -L framegraph -E 'GLES3'
# The GLES3 device's uploads of changed bytes only (ranges copied into and out of the bytes a buffer is known to
# hold, shared by views), its shared vertex arrays and its recorded packages (records merged from buffers that go
# first), on the GL driver: leaks not counted, as the driver keeps memory.
ctest --test-dir "$build" --output-on-failure -j"${QZ_JOBS:-$(nproc)}" \
  -R '^(GLES3BufferUploadTest|GLES3DrawTest|GLES3RecordingTest|ForwardGLES3CountsTest)\.'
# The device agent's buffer updates: the bytes of a ranged update copied into its message or staging half, ranges
# outside the buffer refused before anything is posted.
ctest --test-dir "$build" --output-on-failure -j"${QZ_JOBS:-$(nproc)}" -R '^DeviceAgentTest\.'
# Property lists and the local store, with leaks counted: no script engine; their readers take damaged, deep
# and wide documents, and the store a full disk and killed processes.
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1" \
  ctest --test-dir "$build" --output-on-failure -j"${QZ_JOBS:-$(nproc)}" \
  -R '^(PlistTest|LocalStorageTest|LocalStorageFullDisk|PendingLogRecords|SharedStoreTest)\.'
# Audio: callbacks that drop and replay their sound, decoders on damaged files, shutdown with decodes queued.
ctest --test-dir "$build" --output-on-failure -j"${QZ_JOBS:-$(nproc)}" -L audio
# The scene graph: nodes hold plain parent links and may lose their last reference while being moved.
ctest --test-dir "$build" --output-on-failure -j"${QZ_JOBS:-$(nproc)}" -L scene
# The deforming models on the recording device, with leaks counted: joint transforms are shared through a
# process-wide cache that holds no reference, and morph instances point into their meshes' data.
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1" \
  ctest --test-dir "$build" --output-on-failure -j"${QZ_JOBS:-$(nproc)}" -L models
# Light probes, with leaks counted: no script engine there, and the tetrahedralisation library runs in child
# processes.
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1" \
  ctest --test-dir "$build" --output-on-failure -j"${QZ_JOBS:-$(nproc)}" -L gi
# The skeletal runtime with leaks counted: no script engine, and its readers meet damaged atlases, JSON and binaries.
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1" \
  ctest --test-dir "$build" --output-on-failure -j"${QZ_JOBS:-$(nproc)}" -L spine
# The middleware and the Spine players: buffers replaced under their readers, players and data that go while
# others still point at them. Their buffers are script typed arrays, so V8 runs and leaks are not counted.
ctest --test-dir "$build" --output-on-failure -j"${QZ_JOBS:-$(nproc)}" -L editor-support
# The engine's tear-down ends the DragonBones factory and its runtime while armatures outlive them, and a start
# after it builds both again; a script engine runs, so leaks are not counted.
ctest --test-dir "$build" --output-on-failure -j"${QZ_JOBS:-$(nproc)}" -R '^DragonBonesShutdownTest\.'
# The DragonBones runtime, with leaks counted: it stands alone, and its readers take damaged data.
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1" \
  ctest --test-dir "$build" --output-on-failure -j"${QZ_JOBS:-$(nproc)}" -L dragonbones
