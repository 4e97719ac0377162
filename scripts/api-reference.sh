#!/usr/bin/env bash
# Writes the reference of the script API into docs/api/ from the classes the binding units register: builds the
# small tool that boots the script engine with every module and lists them, then runs it. Each member's one-line
# description is the `///` line directly above the row (or hand-written registration) that declares it. Run it
# after adding, renaming or removing a bound member, or after changing a description; the suite's
# Docs.ApiReferenceIsCurrent fails until then. The enumerations the cells link to are listed with their names and
# values as the headers under native/ declare them. The members still without a description, and the converters
# without a script form, are counted at the end (the suite's Docs.EveryMemberIsDescribed and
# Docs.EveryConverterIsNamed fail on them).
#   bash scripts/api-reference.sh
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QZ_BUILD_DIR:-$here/build}"
QZ_BUILD_DIR="$build" QZ_BUILD_TARGETS=api_reference bash "$here/scripts/build.sh" "$@"
"$build/tests/api_reference" --out "$here/docs/api"
echo "Wrote $here/docs/api/"
"$build/tests/api_reference" --check-descriptions 2>&1 | tail -n 1 || true
"$build/tests/api_reference" --check-forms 2>&1 | tail -n 1 || true
