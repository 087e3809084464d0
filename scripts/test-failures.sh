#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints, compactly, every GoogleTest failure of the last CTest run in a build
# folder: each failed check with the lines that explain it, and the names of
# the failed cases; then every skipped case with its reason (a corpus or a
# tool missing: a run that skips has compared less than it seems). Runs after
# the tests, so that the end of a long log (all a CI summary may keep) says
# what failed, including failures a rerun passed, and what did not run.
# Usage: scripts/test-failures.sh [BUILD_DIR]   (default: build)
# With ORBALUX_NO_SKIPS=1 (as in CI, which has every corpus and tool) a skip
# makes it end with status 1.
set -euo pipefail
cd "$(dirname "$0")/.."

log=${1:-build}/Testing/Temporary/LastTest.log
[ -f "$log" ] || exit 0
# A check's report runs from "file:line: Failure" (or an end-to-end suite's
# "FAIL in") to the next blank line or gtest marker; sound-library noise in
# between is dropped.
report=$(awk '
    / Failure$|: error: |^FAIL in / { shown = 12 }
    /^\[  FAILED  \]/ { print; shown = 0; next }
    /^\[/ || /^$/ { shown = 0 }
    shown > 0 && !/^(ALSA lib|AL lib|qt\.multimedia)/ { print; shown-- }
' "$log" | head -n 80)
if [ -n "$report" ]; then
    echo "== failures in $log (with any a rerun passed):"
    echo "$report"
fi
# A skipped case: its "[  SKIPPED ]" line, with the reason GoogleTest printed
# before it (the lines after "file:line: Skipped").
skips=$(awk '
    /: Skipped$/ { reason = ""; taking = 3; next }
    taking > 0 && /^(\[|$)/ { taking = 0 }
    taking > 0 { reason = reason "\n    " $0; taking--; next }
    /^\[  SKIPPED \] .* \([0-9]+ ms\)$/ { print $0 reason; reason = "" }
' "$log" | head -n 80)
if [ -n "$skips" ]; then
    echo "== skipped in $log:"
    echo "$skips"
    if [ "${ORBALUX_NO_SKIPS:-0}" = 1 ]; then
        echo "tests skipped where every corpus and tool should be present (ORBALUX_NO_SKIPS=1)" >&2
        exit 1
    fi
fi
