#!/usr/bin/env bash
# scripts/run.sh with a first argument that is neither a folder nor an option: it must stop with a line naming
# the argument, before it sets anything up or builds, and never start the sample game. A folder without main.js
# stops the same way.
set -uo pipefail
run="$1/scripts/run.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
expect_refusal() { # name, expected text, arguments...
  local name="$1" text="$2"
  shift 2
  local out status
  out="$(cd "$work" && timeout 20 bash "$run" "$@" 2>&1)"
  status=$?
  if [ "$status" -ne 2 ]; then echo "FAIL $name: status $status, expected 2"; failures=$((failures + 1)); fi
  if [ "$(printf '%s\n' "$out" | tail -n 1)" != "$text" ]; then
    echo "FAIL $name: last line '$(printf '%s\n' "$out" | tail -n 1)', expected '$text'"
    failures=$((failures + 1))
  fi
}
expect_refusal "mistyped folder" \
  "run.sh: 'gmae' is neither a game folder nor an option (options begin with '-'); nothing was run" gmae --frames=3
mkdir "$work/empty"
expect_refusal "folder without main.js" "run.sh: the game folder $work/empty holds no main.js; nothing was run" \
  "$work/empty"
[ "$failures" -eq 0 ] || exit 1
