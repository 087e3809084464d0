#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the C++ sources: every file against .clang-format, and clang-tidy's
# checks of .clang-tidy over every translation unit of the compilation
# database, each finding an error. Needs a built tree (the database and the
# generated headers): cmake -S . -B build -G Ninja && cmake --build build
# Usage: scripts/lint.sh              format of every file, clang-tidy over every source
#        scripts/lint.sh --changed N  the same, clang-tidy only over what the last N commits changed
#        scripts/lint.sh --fix        reformat every file in place, check nothing
# ORBALUX_LINT_BUILD names the build folder whose compile_commands.json is used (default build/).
set -euo pipefail
cd "$(dirname "$0")/.."

# Debian 12's tools, pinned by name: another version formats and checks differently.
format=clang-format-14
tidy=clang-tidy-14
build=${ORBALUX_LINT_BUILD:-build}
started=$(date +%s)

mapfile -t files < <(git ls-files -- '*.cpp' '*.h')

if [ "${1:-}" = "--fix" ]; then
    "$format" -i "${files[@]}"
    exit 0
fi

if ! "$format" --dry-run --Werror "${files[@]}"; then
    echo "lint: files above are not formatted; scripts/lint.sh --fix formats them" >&2
    exit 1
fi
echo "lint: format of ${#files[@]} files checked ($(($(date +%s) - started)) s)"

if [ ! -f "$build/compile_commands.json" ]; then
    echo "lint: $build/compile_commands.json is missing; build the tree first" >&2
    exit 1
fi
# Our own sources the build compiles, largest first (so that the two queues end
# together), without the generated ones (moc, autogen) in the build folder.
mapfile -t sources < <(python3 - "$build/compile_commands.json" "$PWD" <<'PY'
import json, os, sys
root = sys.argv[2] + "/"
build = os.path.realpath(os.path.dirname(sys.argv[1])) + "/"
paths = set()
for entry in json.load(open(sys.argv[1])):
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    if path.startswith(root) and not path.startswith(build):
        paths.add(path[len(root):])
for path in sorted(paths, key=lambda p: -os.path.getsize(root + p)):
    print(path)
PY
)

# --changed N: the sources changed in the last N commits, and those that include a changed header.
if [ "${1:-}" = "--changed" ]; then
    commits=${2:?--changed needs a number of commits}
    if git rev-parse --verify -q "HEAD~$commits" >/dev/null; then
        mapfile -t changed < <(git diff --name-only "HEAD~$commits" -- '*.cpp' '*.h')
        selected=()
        for source in "${sources[@]}"; do
            for file in "${changed[@]}"; do
                if [ "$source" = "$file" ] \
                    || { [ "${file%.h}" != "$file" ] && grep -qF "$(basename "$file")\"" "$source"; }; then
                    selected+=("$source")
                    break
                fi
            done
        done
        sources=("${selected[@]+"${selected[@]}"}")
    fi
fi

if [ "${#sources[@]}" -eq 0 ]; then
    echo "lint: no source for clang-tidy"
    exit 0
fi
tidy_started=$(date +%s)
echo "lint: clang-tidy over ${#sources[@]} sources, $(nproc) at a time"
# Each finding is an error (WarningsAsErrors in .clang-tidy): any makes clang-tidy, and so xargs, fail.
if ! printf '%s\n' "${sources[@]}" \
    | xargs -P "$(nproc)" -n 1 "$tidy" -p "$build" --quiet 2> >(grep -v -E '^[0-9]+ warnings? generated' >&2); then
    echo "lint: clang-tidy found the problems above ($(($(date +%s) - tidy_started)) s)" >&2
    exit 1
fi
echo "lint: clang-tidy clean ($(($(date +%s) - tidy_started)) s); all of lint: $(($(date +%s) - started)) s"
