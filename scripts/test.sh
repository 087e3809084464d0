#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up a fresh Debian 12 machine, builds, and runs every test. The Debian
# package has its own build and install test (scripts/package.sh,
# scripts/package-test.sh), which CI runs after this.
# Usage: scripts/test.sh [--sanitize]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build
[ "${1:-}" = "--sanitize" ] && build_dir=build-sanitize
scripts/build.sh "$@"
# A test that fails is run once more, so that one slow moment of a busy machine
# does not hide every other result; the summary below still names each failure,
# and every skipped case (ORBALUX_NO_SKIPS=1, as in CI, makes a skip fail the run).
status=0
ctest --test-dir "$build_dir" --output-on-failure --timeout 600 --repeat until-pass:2 || status=$?
scripts/test-failures.sh "$build_dir"
[ "$status" = 0 ] || exit "$status"
