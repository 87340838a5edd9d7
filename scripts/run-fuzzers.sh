#!/usr/bin/env bash
# Runs libFuzzer targets, JOBS at a time, each for SECONDS on a copy of its
# committed seed corpus (tests/fuzz/corpus/<name>; runs only ever add to the
# copy in TREE/corpus). A crash fails the run; the input lands in
# TREE/artifacts, each log in TREE/logs/<name>.log.
#
# Usage: run-fuzzers.sh TREE SECONDS JOBS NAME...
set -uo pipefail
tree=$1 seconds=$2 jobs=$3
shift 3
mkdir -p "$tree/artifacts" "$tree/logs"

run_one() {
    local name=$1
    mkdir -p "$tree/corpus/$name"
    cp -n "tests/fuzz/corpus/$name/"* "$tree/corpus/$name/"
    ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "$tree/tests/fuzz/ferolune_fuzz_$name" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=30 \
        -print_final_stats=1 -artifact_prefix="$tree/artifacts/$name-" "$tree/corpus/$name" \
        > "$tree/logs/$name.log" 2>&1
    echo $? > "$tree/logs/$name.status"
}

for name in "$@"; do
    if [ ! -d "tests/fuzz/corpus/$name" ]; then
        echo "fuzz: failed: $name has no seed corpus in tests/fuzz/corpus"
        exit 1
    fi
    rm -f "$tree/logs/$name.status"
done

echo "fuzz: $* for $seconds s each, $jobs at a time"
for name in "$@"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        wait -n
    done
    run_one "$name" &
done
wait

failed=""
for name in "$@"; do
    if [ "$(cat "$tree/logs/$name.status" 2>/dev/null)" = 0 ]; then
        echo "fuzz: $name: $(grep -E '^(Done|stat::peak_rss_mb)' "$tree/logs/$name.log" | tr '\n' ' ')"
    else
        tail -n 80 "$tree/logs/$name.log"
        echo "fuzz: $name FAILED"
        failed="$failed $name"
    fi
done
if [ -n "$failed" ]; then
    echo "fuzz: failed:$failed (inputs in $tree/artifacts, logs in $tree/logs)"
    exit 1
fi
