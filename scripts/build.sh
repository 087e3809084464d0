#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what the build needs, configures and builds.
# Usage: scripts/build.sh [--sanitize]   (the sanitizer build goes to build-sanitize/)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build
# Line tables only: enough for every test report and sanitizer stack, and
# much quicker to compile and link than full debug information.
cmake_args=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
# The benchmarks too, so that every test run (CI's as well) compiles and lints
# them; README.md's "Benchmarks" says how to run them.
cmake_args+=(-DORBALUX_BENCH=ON)
if [ "${1:-}" = "--sanitize" ]; then
    build_dir=build-sanitize
    cmake_args+=(-DORBALUX_SANITIZE=ON)
fi

scripts/install-deps.sh
cmake -S . -B "$build_dir" -G Ninja "${cmake_args[@]}"
cmake --build "$build_dir"
