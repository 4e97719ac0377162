#!/usr/bin/env bash
# The include-layer check on small trees: a pipeline file outside the scene's readers that includes a scene header
# fails with a line naming the file and the header; a reader's include, a forward declaration and a file of another
# folder pass; a file listed as still reading the scene that no longer includes a scene header fails too, and one that
# does passes. The tree's own list is checked as it stands.
set -uo pipefail
check="$1/scripts/check_include_layers.py"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
put() { # path below native/, text
  mkdir -p "$(dirname "$work/native/$1")"
  printf '%s\n' "$2" > "$work/native/$1"
}
put scene/Camera.h '#pragma once'
put scene/Model.h '#pragma once'
put renderer/pipeline/SceneCulling.cpp '#include "scene/Model.h"'
put renderer/pipeline/forward/Stage.cpp 'namespace qz::scene { class Camera; }'
put renderer/pipeline/forward/Reader.cpp '#include "scene/Camera.h"'
put renderer/pipeline/deferred/Relative.cpp '#include "../../../scene/Model.h"'
put renderer/pipeline/PipelineUBO.cpp '#include "renderer/pipeline/PipelineUBO.h"'
put renderer/pipeline/PipelineUBO.h '#pragma once'
put renderer/pipeline/Listed.cpp '#include "scene/Camera.h"'
put 2d/Batcher.cpp '#include "scene/Camera.h"'
out="$(python3 "$check" --source "$work/native" --still-reading renderer/pipeline/PipelineUBO.cpp \
  --still-reading renderer/pipeline/Listed.cpp 2>&1)"
status=$?
expect() { # "yes"/"no", line
  if printf '%s\n' "$out" | grep -qxF "$2"; then found=yes; else found=no; fi
  if [ "$found" != "$1" ]; then echo "FAIL expected '$2' to be reported: $1"; failures=$((failures + 1)); fi
}
expect yes "FAIL pipeline file reads the scene: renderer/pipeline/forward/Reader.cpp includes scene/Camera.h"
expect yes "FAIL pipeline file reads the scene: renderer/pipeline/deferred/Relative.cpp includes scene/Model.h"
expect yes "FAIL renderer/pipeline/PipelineUBO.cpp includes no scene header any more: take it off STILL_READING_SCENE"
if [ "$(printf '%s\n' "$out" | grep -c '^FAIL')" -ne 3 ]; then
  echo "FAIL other lines reported:"
  printf '%s\n' "$out"
  failures=$((failures + 1))
fi
[ "$status" -eq 1 ] || { echo "FAIL status $status, expected 1"; failures=$((failures + 1)); }
# Without the listing, the listed reader is one more pipeline file that reads the scene.
out="$(python3 "$check" --source "$work/native" 2>&1)"
expect yes "FAIL pipeline file reads the scene: renderer/pipeline/Listed.cpp includes scene/Camera.h"
expect no "FAIL renderer/pipeline/PipelineUBO.cpp includes no scene header any more: take it off STILL_READING_SCENE"
[ "$failures" -eq 0 ] || exit 1
