#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (as many side by side as there are cores),
# seeded from the repository's own seeds and, where they are present, from
# the public test corpora beside the project (never copied into it).
# A crash, leak or failed check leaves its input in build-fuzz/crashes/ and
# fails the run. The memory limit is low enough that a picture bomb (an input
# that makes a reader allocate far more than it holds) is a finding too.
# Usage: scripts/fuzz.sh [SECONDS_EACH]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
# The memory checker holds freed blocks back to catch late uses; 256 MB of
# them by default, half the memory limit, so a long run of a target that
# frees large blocks would be reported for memory it no longer uses.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=64}
build=build-fuzz
corpora=${ORBALUX_CORPORA:-../shared/corpora}

cmake -S forms/fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DORBALUX_FUZZ=ON >/dev/null
cmake --build "$build"
rm -rf "$build/seeds"
ORBALUX_CORPORA=$corpora forms/fuzz/make-seeds.sh "$build/seeds"
mkdir -p "$build/crashes"

# run TARGET SEED_FOLDER [CORPUS_SUBFOLDER] [FUZZER_OPTIONS...]
# Prints its whole report at once when done, as targets run side by side.
run() {
    local target=$1 seeds=$2 public=$3
    shift 3
    mkdir -p "$build/seeds/$seeds"
    local inputs=("$build/seeds/$seeds")
    if [ -n "$public" ] && [ -d "$corpora/$public" ]; then inputs+=("$corpora/$public"); fi
    local log="$build/logs/$target.log"
    mkdir -p "$build/corpus/$target" "$build/logs"
    if "$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=512 -print_final_stats=1 \
        -artifact_prefix="$build/crashes/$target-" "$@" "$build/corpus/$target" "${inputs[@]}" >"$log" 2>&1; then
        printf '== %s for %ss (seeds: %s)\n%s\n' "$target" "$seconds" "${inputs[*]}" "$(tail -n 6 "$log")"
        return 0
    fi
    # The report is long (a stack, or a heap profile for running out of memory): show all of its end.
    printf '!! %s failed; the end of %s:\n%s\n' "$target" "$log" \
        "$(grep -v -e '^qt\.' -e '^libpng ' "$log" | tail -n 120)"
    touch "$build/logs/$target.failed"
}

# One target per core at a time; every target runs even after one fails.
rm -rf "$build/logs"
start() {
    while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n || true; done
    run "$@" &
}

# Every target forms/fuzz builds, each seeded from the folder of its name.
for binary in "$build"/*_fuzz; do
    target=$(basename "$binary")
    name=${target%_fuzz}
    case $name in
    rtf) start "$target" rtf rtf -dict=forms/fuzz/rtf.dict ;;
    text) start "$target" text text ;;
    psdlayers) start "$target" psd "" ;;
    probe) start "$target" media "" ;;
    *) start "$target" "$name" "" ;;
    esac
done
wait
if ls "$build"/logs/*.failed >/dev/null 2>&1; then
    echo "fuzzing: findings above"
    exit 1
fi
echo "fuzzing: no findings"
