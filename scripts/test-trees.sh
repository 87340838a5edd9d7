#!/usr/bin/env bash
# Runs each step of `make test` (every one, even after a failure), logs each
# to build/logs/<step>.log, and ends with a summary naming each failed step,
# its tree and what failed in it (tests, build steps, fuzz targets), so that
# the last lines of a failing run say what broke. Exits non-zero when any
# step failed.
#
# Usage: test-trees.sh MAKE STEP...   (from the project folder)
set -uo pipefail
make_program=$1
shift
logs=build/logs
mkdir -p "$logs"

# What a step's log says failed: ctest's list of failed tests, ninja's failed
# build steps, failed fuzz targets, CMake errors; else its last line.
failures() {
    local log=$1 found
    found=$(awk '
        /The following tests FAILED:/ { listing = 1; next }
        listing && /^[ \t]+[0-9]+ - / { sub(/^[ \t]+/, ""); print "  test " $0; next }
        { listing = 0 }
        /^FAILED: / { print "  build " substr($0, 9) }
        /^fuzz: failed:/ { print "  " $0 }
        /^CMake Error/ { print "  " $0 }
    ' "$log" | head -n 40)
    if [ -n "$found" ]; then
        echo "$found"
    else
        echo "  $(grep -v '^make' "$log" | tail -n 1)"
    fi
}

start=$SECONDS
failed=()
for step in "$@"; do
    echo "==== $step"
    step_start=$SECONDS
    "$make_program" --no-print-directory "$step" 2>&1 | tee "$logs/$step.log"
    status=${PIPESTATUS[0]}
    echo "==== $step: $([ "$status" -eq 0 ] && echo passed || echo FAILED) in $((SECONDS - step_start)) s"
    [ "$status" -eq 0 ] || failed+=("$step")
done

echo
echo "==== make test: $(($# - ${#failed[@]})) of $# steps passed in $(((SECONDS - start) / 60)) min"
for step in "${failed[@]}"; do
    tree=$(grep -m1 -oE 'build/(release|asan|tsan)' "$logs/$step.log" || true)
    echo "FAILED: $step${tree:+ (tree $tree)}, log $logs/$step.log"
    failures "$logs/$step.log"
done
[ ${#failed[@]} -eq 0 ]
