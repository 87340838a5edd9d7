#!/usr/bin/env python3
"""Checks the CTest labels of a configured and built tree.

Every test carries exactly one label of its kind (dsp, state, presets, editor,
host); `slow`, `ardour` and `gui` come on top. No test name appears twice, and
every test the unit binary lists is registered once. Prints the number of
tests per label.

Usage: check-test-labels.py BUILD_DIR
"""

import collections
import json
import pathlib
import subprocess
import sys

KINDS = {"dsp", "state", "presets", "editor", "host"}
EXTRA = {"slow", "ardour", "gui"}


def registered_tests(build):
    """(name, labels) of every test ctest knows in build."""
    listing = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, check=True,
                             capture_output=True, text=True).stdout
    tests = []
    for test in json.loads(listing)["tests"]:
        labels = []
        for prop in test.get("properties", []):
            if prop["name"] == "LABELS":
                labels = prop["value"]
        tests.append((test["name"], labels))
    return tests


def unit_binary_tests(build):
    """Suite.Test names the unit binary lists, or None when it is not built."""
    binary = build / "tests" / "ferolune_tests"
    if not binary.exists():
        return None
    listing = subprocess.run([str(binary), "--gtest_list_tests"], check=True,
                             capture_output=True, text=True).stdout
    # A typed suite lists as "Suite/N.  # TypeParam = T"; CTest names its
    # tests "Suite.Test<T>", as gtest_discover_tests does.
    names, suite, type_suffix = [], "", ""
    for line in listing.splitlines():
        if not line.strip():
            continue
        if not line.startswith(" "):
            suite, _, comment = line.partition("#")
            suite = suite.strip()
            type_suffix = ""
            if "TypeParam = " in comment:
                suite = suite.split("/")[0] + "."
                type_suffix = "<" + comment.split("TypeParam = ", 1)[1].strip() + ">"
        else:
            names.append(suite + line.split("#")[0].strip() + type_suffix)
    return names


def main(arguments):
    if len(arguments) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    build = pathlib.Path(arguments[1])
    problems = []
    tests = registered_tests(build)
    if not tests:
        problems.append("no tests registered")

    counts = collections.Counter()
    seen = collections.Counter(name for name, _ in tests)
    for name, labels in tests:
        if name.endswith("_NOT_BUILT"):
            # ctest fails this placeholder by itself; its binary's tests are unknown.
            print(f"check-test-labels: {name[:-len('_NOT_BUILT')]} is not built, its tests are not checked",
                  file=sys.stderr)
            continue
        kinds = sorted(set(labels) & KINDS)
        unknown = sorted(set(labels) - KINDS - EXTRA)
        if len(kinds) != 1:
            problems.append(f"{name}: kind labels {kinds or 'none'}, needs exactly one of {sorted(KINDS)}")
        if unknown:
            problems.append(f"{name}: unknown labels {unknown}")
        counts.update(set(labels))
    for name, times in seen.items():
        if times > 1:
            problems.append(f"{name}: registered {times} times")

    listed = unit_binary_tests(build)
    if listed is not None:
        for name in listed:
            if seen[name] != 1:
                problems.append(f"{name}: the unit binary has it, ctest registers it {seen[name]} times")
        if "ferolune_tests_NOT_BUILT" in seen:
            problems.append("the unit binary was built but its tests were not discovered")

    for label in sorted(counts):
        print(f"{label:8} {counts[label]:4}")
    print(f"{'total':8} {len(tests):4}")
    for problem in problems:
        print("check-test-labels:", problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
