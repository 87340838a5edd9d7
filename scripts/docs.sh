#!/usr/bin/env bash
# Measures the plug-in and draws the documentation's plots into docs/plots/:
# the controls' responses, static curves, time responses and preset levels
# from ferolune-measure, the CPU figures from the last benchmark run.
#
# The CPU plot uses the newest of the benchmark's JSON files in the build
# tree: the one `make bench` writes, or the short subset this script runs
# when there is none (BENCH=1 runs the subset again).
set -euo pipefail
build="${1:-build/release}"
out="${2:-docs/plots}"
data="$build/docs-data"
bench_dir="$build/bench"
subset="$bench_dir/docs-subset.json"
full="$bench_dir/results.json"

# Debian's interpreter, where python3-matplotlib is installed.
python=/usr/bin/python3

"$build/tools/measure/ferolune-measure" --verbose "$data"

if [ "${BENCH:-0}" = 1 ] || { [ ! -f "$full" ] && [ ! -f "$subset" ]; }; then
    echo "docs: running the benchmarks for the CPU plot (about two minutes)"
    "$bench_dir/ferolune_bench" \
        --benchmark_filter='^processBlock/rate:48000/block:[0-9]+/channels:2/setting:0$|^Convolver(Ferolune|JuceUniform|JuceNonUniform256|JuceNonUniform1024|Zita)/' \
        --benchmark_format=json --benchmark_out_format=json --benchmark_out="$subset" > /dev/null
fi
bench="$subset"
if [ -f "$full" ] && { [ ! -f "$subset" ] || [ "$full" -nt "$subset" ]; }; then
    bench="$full"
fi
echo "docs: CPU figures from $bench"

"$python" tools/measure/plot_measurements.py "$data" "$out" --bench "$bench"
