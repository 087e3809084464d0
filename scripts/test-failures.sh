#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints, compactly, every GoogleTest failure of the last CTest run in a build
# folder: each failed check with the lines that explain it, and the names of
# the failed cases. Runs after the tests, so that the end of a long log (all a
# CI summary may keep) says what failed, including failures a rerun passed.
# Usage: scripts/test-failures.sh [BUILD_DIR]   (default: build)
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
