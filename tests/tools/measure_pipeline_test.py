#!/usr/bin/env python3
"""The documentation's measuring pipeline on a reduced configuration:
ferolune-measure --quick (one macro at three values, short signals, two
presets), then the plotting step with a small benchmark file. Checks that
every expected plot is written as a README-width PNG, and that the pipeline
is reproducible: two measurements give the same CSV bytes and two plotting
runs the same PNG bytes.

Usage: measure_pipeline_test.py MEASURE_BINARY PLOT_SCRIPT BENCH_JSON WORK_FOLDER
"""

import hashlib
import pathlib
import shutil
import struct
import subprocess
import sys

EXPECTED_PLOTS = [
    "response-focus.png", "static-power.png", "static-output.png", "static-de-ess.png",
    "time-reverb.png", "time-echo.png", "time-doubler.png", "presets.png", "match.png", "ride.png", "cpu.png",
]


def digests(folder, pattern):
    return {path.name: hashlib.sha256(path.read_bytes()).hexdigest() for path in sorted(folder.glob(pattern))}


def png_size(path):
    header = path.read_bytes()[:24]
    if header[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", header[16:24])


def main(arguments):
    if len(arguments) != 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    measure, plot_script, bench, work = arguments[0], arguments[1], arguments[2], pathlib.Path(arguments[3])
    shutil.rmtree(work, ignore_errors=True)
    data = [work / "data-1", work / "data-2"]
    plots = [work / "plots-1", work / "plots-2"]
    for folder in data:
        subprocess.run([measure, "--quick", str(folder)], check=True)
    for folder in plots:
        subprocess.run([sys.executable, plot_script, str(data[0]), str(folder), "--bench", bench], check=True)

    problems = []
    if digests(data[0], "*.csv") != digests(data[1], "*.csv"):
        problems.append("two measurements wrote different CSV files")
    first, second = digests(plots[0], "*.png"), digests(plots[1], "*.png")
    if first != second:
        problems.append("two plotting runs wrote different PNG files: "
                        + ", ".join(name for name in first if first.get(name) != second.get(name)))
    for name in EXPECTED_PLOTS:
        path = plots[0] / name
        if not path.exists():
            problems.append(f"{name} was not written")
            continue
        size = png_size(path)
        if size is None or not 700 <= size[0] <= 900:
            problems.append(f"{name} is not a PNG about 800 pixels wide: {size}")
    unexpected = sorted(set(first) - set(EXPECTED_PLOTS))
    if unexpected:
        problems.append("unexpected plots: " + ", ".join(unexpected))

    for problem in problems:
        print("measure pipeline:", problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
