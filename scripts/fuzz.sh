#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/*.cpp) with clang, AddressSanitizer and UndefinedBehaviorSanitizer, then runs
# each for a short, bounded time from a scratch copy of its seed corpus (fuzz/corpus/<name>). Any crash, leak,
# sanitizer report or time-out fails the script; the crashing input is kept and its path printed.
#   QZ_FUZZ_BUILD_DIR  build folder (default build-fuzz)
#   QZ_FUZZ_SECONDS    seconds per target (default 10)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QZ_FUZZ_BUILD_DIR:-$here/build-fuzz}"
seconds="${QZ_FUZZ_SECONDS:-10}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/halvorune-ccache}" CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1

CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja \
  -DQZ_BUILD_FUZZ=ON -DQZ_SANITIZE="address;undefined" -DQZ_BUILD_TESTS=OFF -DQZ_BUILD_BENCH=OFF >/dev/null

targets=()
for src in "$here"/fuzz/*.cpp; do
  [ -e "$src" ] || continue
  targets+=("fuzz_$(basename "$src" .cpp)")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets"
  exit 0
fi
cmake --build "$build" -j"${QZ_JOBS:-$(nproc)}" --target "${targets[@]}"

work="$(mktemp -d)"
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$here/fuzz/lsan.supp"

failed=()
for target in "${targets[@]}"; do
  name="${target#fuzz_}"
  corpus="$work/$name"
  mkdir -p "$corpus"
  if [ -d "$here/fuzz/corpus/$name" ]; then cp -R "$here/fuzz/corpus/$name/." "$corpus/"; fi
  echo "fuzz: $target for ${seconds}s"
  # -close_fd_mask=1 keeps the libraries' log lines on standard output out of the run's output.
  if ! "$build/fuzz/$target" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$artifacts/$name-" 2>"$work/$name.log"; then
    tail -n 60 "$work/$name.log" >&2
    failed+=("$target")
  else
    grep -E '^stat::number_of_executed_units|^Done' "$work/$name.log" || true
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: FAILED: ${failed[*]} (inputs in $artifacts)" >&2
  exit 1
fi
echo "fuzz: all targets ran clean"
