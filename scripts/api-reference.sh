#!/usr/bin/env bash
# Writes the reference of the script API into docs/api/ from the classes the binding units register: builds the
# small tool that boots the script engine with every module and lists them, then runs it. Run it after adding,
# renaming or removing a bound member; the suite's Docs.ApiReferenceIsCurrent fails until then.
#   bash scripts/api-reference.sh
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QZ_BUILD_DIR:-$here/build}"
QZ_BUILD_DIR="$build" QZ_BUILD_TARGETS=api_reference bash "$here/scripts/build.sh" "$@"
"$build/tests/api_reference" --out "$here/docs/api"
echo "Wrote $here/docs/api/"
