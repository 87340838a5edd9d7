#!/usr/bin/env python3
"""Checks that the folders of src/ include each other one way only.

Layers, lowest first; a file may include headers of its own folder and of any
lower layer, never of its own layer's other folder or of a higher one:

    util < parameters < fx < effects, convolution < chain < presets, processor < editor

The one exception is the processor creating its editor (JUCE's createEditor),
which only the processor's implementation file may do.

Usage: check-includes.py [SRC_DIR]   (default: the src/ beside this script)
Prints every offending include as "file:line: message" and exits 1 when there
is one; exits 0 and prints nothing when the tree is clean.
"""

import pathlib
import re
import sys

LAYERS = {
    "util": 0,
    "parameters": 1,
    "fx": 2,
    "effects": 3,
    "convolution": 3,
    "chain": 4,
    "presets": 5,
    "processor": 5,
    "editor": 6,
}

# (including file relative to src/, included header): allowed although upward.
EXCEPTIONS = {
    ("processor/Processor.cpp", "editor/Editor.h"),
}

SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".inl"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def problems_in(path, relative, folder):
    """Yields (line number, message) for each include of path that breaks the layers."""
    own_rank = LAYERS[folder]
    lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
    for number, line in enumerate(lines, start=1):
        match = INCLUDE.match(line)
        if not match:
            continue
        header = match.group(2)
        if ".." in pathlib.PurePosixPath(header).parts:
            yield number, f'"{header}": include project headers by their path from src/, not with ".."'
            continue
        parts = header.split("/")
        # A bare name is a header of the file's own folder (quoted) or a system one.
        if len(parts) == 1:
            continue
        target = parts[0]
        if target not in LAYERS:
            continue  # a library header such as <juce_core/juce_core.h>
        if target == folder or (relative, header) in EXCEPTIONS:
            continue
        target_rank = LAYERS[target]
        if target_rank > own_rank:
            yield number, f"{folder}/ includes {header} from the higher layer {target}/"
        elif target_rank == own_rank:
            yield number, f"{folder}/ includes {header} from {target}/, a folder of the same layer"


def check(src):
    """Returns the list of "file:line: message" texts for the tree under src."""
    found = []
    for path in sorted(src.rglob("*")):
        if not path.is_file() or path.suffix not in SOURCE_SUFFIXES:
            continue
        relative = path.relative_to(src).as_posix()
        folder = relative.split("/")[0]
        if folder not in LAYERS:
            found.append(f"{path}:1: {folder}/ is in no layer; add it to LAYERS in {pathlib.Path(__file__).name}")
            continue
        for number, message in problems_in(path, relative, folder):
            found.append(f"{path}:{number}: {message}")
    return found


def main(arguments):
    src = pathlib.Path(arguments[1]) if len(arguments) > 1 else pathlib.Path(__file__).resolve().parent.parent / "src"
    if not src.is_dir():
        print(f"check-includes: {src} is not a folder", file=sys.stderr)
        return 2
    found = check(src)
    for text in found:
        print(text)
    if found:
        print(f"check-includes: {len(found)} include(s) against the layer order", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
