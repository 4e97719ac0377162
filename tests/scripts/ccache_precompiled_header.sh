#!/usr/bin/env bash
# cmake/ccache-launcher.sh over a precompiled header whose #pragma once header is then edited in its comments only,
# the line count kept: the cache must not give back the old precompiled header, or a unit over it that includes the
# header again reads it a second time (GCC's record of the header no longer matches the file). The cache is a
# folder of the test's own, set up as scripts/build.sh sets it.
set -uo pipefail
launcher="$1/cmake/ccache-launcher.sh"
ccache="$(command -v ccache)" || { echo "FAIL: no ccache on PATH"; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export CCACHE_DIR="$work/cache" CCACHE_BASEDIR="$work" CCACHE_NOHASHDIR=1
mkdir -p "$work/src" "$work/build"
cat >"$work/src/shape.h" <<'EOF'
#pragma once
// The shape's corners.
struct Shape { int corners; };
EOF
printf '#include "shape.h"\n' >"$work/src/pch.hxx"
printf '#include "shape.h"\nint main() { return Shape{4}.corners - 4; }\n' >"$work/src/unit.cpp"
make_header() {
  rm -f "$work/build/pch.hxx.gch"
  (cd "$work/build" && sh "$launcher" "$ccache" c++ -I"$work/src" -x c++-header "$work/src/pch.hxx" \
    -MD -MF pch.hxx.gch.d -o pch.hxx.gch) || { echo "FAIL: the precompiled header did not compile"; exit 1; }
}
failures=0
compile_unit() { # name
  cp "$work/src/pch.hxx" "$work/build/pch.hxx"
  local out
  if ! out="$(cd "$work/build" && c++ -I"$work/src" -Winvalid-pch -include pch.hxx -c "$work/src/unit.cpp" \
    -o unit.o 2>&1)"; then
    echo "FAIL $1: the unit over the header did not compile:"
    printf '%s\n' "$out" | head -n 5
    failures=$((failures + 1))
  fi
}
make_header
compile_unit "first header"
sed -i 's|^// The shape.s corners.$|// How many corners the shape has.|' "$work/src/shape.h"
make_header
compile_unit "header edited in its comments"
[ "$failures" -eq 0 ] || exit 1
