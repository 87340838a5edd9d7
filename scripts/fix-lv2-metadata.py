#!/usr/bin/env python3
"""Corrects the statements of JUCE's generated LV2 metadata that the LV2 schemas reject.

JUCE's LV2 helper writes manifest.ttl, dsp.ttl and ui.ttl into the bundle after
each link. What the project controls (name, company, homepage, description,
version) is set through juce_add_plugin; these statements it cannot control:

- dsp.ttl, the plug-in `a lv2:Plugin` only: doap:maintainer and doap:release
  have doap:Project as their domain, so the plug-in is also declared a
  doap:Project (as LV2's own example plug-ins are).
- dsp.ttl, `foaf:mbox <>`: with no company e-mail set JUCE writes an empty IRI,
  which resolves to the file itself; a maintainer without a mailbox is right,
  one whose mailbox is dsp.ttl is not, so the empty mailbox goes.
- ui.ttl, `lv2:extensionData ui:noUserResize`: ui:noUserResize is a feature,
  not extension data (lv2:extensionData ranges over lv2:ExtensionData).
- ui.ttl, `lv2:optionalFeature opts:interface`: opts:interface is extension
  data, not a feature (lv2:optionalFeature ranges over lv2:Feature); it stays
  listed under lv2:extensionData.
- ui.ttl, `lv2:optionalFeature ui:resize`: JUCE lists it in place of
  ui:noUserResize when the editor is resizable, which tells hosts they may
  resize the window freely; but its LV2 client neither reports back the 5:3
  size the editor takes in a host's frame nor tells the host its limits, so a
  frame of another proportion would cut the editor off or show black beside
  it. Hosts are told ui:noUserResize, as for a fixed editor; the editor's
  corner, size menu and keys resize the window through the host's resize
  feature, which hosts pass to the UI whatever it lists.
- manifest.ttl, the pset:Preset per JUCE program: the plug-in has one unnamed
  placeholder program that does nothing, so the preset has an empty label and
  its state uses a `...:Program` property that no schema defines or labels.

Each correction leaves already corrected files as they are, so the step can run
after every build; corrected files start with a comment that says so. A
correction that leaves its wrong statement in place, or that JUCE always needs
and finds nothing to change in a freshly generated file, stops the script with
an error naming it (JUCE's output has changed) and leaves the bundle as it
was. Files are replaced atomically.

Usage: fix-lv2-metadata.py BUNDLE_DIR
"""

import os
import pathlib
import re
import sys
import tempfile

# One object of a Turtle object list: an IRI, a prefixed name or a literal.
OBJECT = r'(?:<[^>]*>|"[^"]*"(?:\^\^[\w:]+)?|[\w:.-]*[\w:-])'
OBJECT_PATTERN = re.compile(OBJECT)
OBJECT_LIST = re.compile(rf"({OBJECT}(?:\s*,\s*{OBJECT})*)\s*([;.\]])")


def object_lists(text, predicate):
    """Each `predicate a , b ;` statement of text, in order: the predicate's
    match, the object list's match and the objects' matches."""
    pattern = re.compile(rf"(^[ \t]*){re.escape(predicate)}\s+", re.MULTILINE)
    for match in pattern.finditer(text):
        objects = OBJECT_LIST.match(text, match.end())
        if objects is not None:
            yield match, objects, list(OBJECT_PATTERN.finditer(text, objects.start(1), objects.end(1)))


def drop_object(text, predicate, obj):
    """Removes obj from every `predicate a , b ;` list, keeping the layout of the
    rest; a list left empty goes with its predicate."""
    out, pos = [], 0
    for match, objects, items in object_lists(text, predicate):
        if match.start() < pos:
            continue
        gone = [index for index, item in enumerate(items) if item.group(0) == obj]
        if not gone:
            continue
        if len(gone) == len(items):
            # The whole statement goes, with its line when it ends in ';'.
            out.append(text[pos:match.start()])
            if objects.group(2) == ";":
                pos = objects.end()
                if text.startswith("\n", pos):
                    pos += 1
            else:
                out.append(match.group(1))
                pos = objects.start(2)
            continue
        # Each removed object takes its separating comma along: the one after it,
        # or for the last object the one before it.
        for index in gone:
            if index + 1 < len(items):
                start, end = items[index].start(), items[index + 1].start()
            else:
                start, end = items[index - 1].end(), items[index].end()
            out.append(text[pos:start])
            pos = end
    out.append(text[pos:])
    return "".join(out)


def replace_object(text, predicate, old, new):
    """Puts new in place of old in every `predicate a , b ;` list; where new is
    listed already, old just goes."""
    out, pos = [], 0
    for match, _, items in object_lists(text, predicate):
        if match.start() < pos:
            continue
        if any(item.group(0) == new for item in items):
            continue
        for item in items:
            if item.group(0) == old:
                out.append(text[pos:item.start()])
                out.append(new)
                pos = item.end()
    out.append(text[pos:])
    return drop_object("".join(out), predicate, old)


def declare_plugin_a_project(text):
    return re.sub(r"(\ba lv2:Plugin)(\s*;)", r"\1 , doap:Project\2", text)


# A whole `<...> a pset:Preset ; ... .` description: literals and IRIs may hold dots.
PRESET = re.compile(r'^<[^>]*>\s+a pset:Preset\s*;(?:[^.<"]|<[^>]*>|"[^"]*")*\.\n*', re.MULTILINE)


def drop_program_presets(text):
    return PRESET.sub("", text)


def listed(predicate, obj):
    """A loose test, independent of the layout the corrections expect: obj is
    among predicate's objects somewhere in the text."""
    item = r"(?:<[^>]*>|[\w:.-]*[\w:-])"
    return re.compile(rf"{re.escape(predicate)}\s+(?:{item}\s*,\s*)*{re.escape(obj)}(?![\w:-])")


class Correction:
    """One correction of one file: `fix` rewrites the text; `fault` finds the
    wrong statement whatever its layout, so a fix that no longer matches JUCE's
    output is noticed instead of passing silently. `always`: JUCE writes the
    statement for every plug-in, so a freshly generated file without it means
    JUCE's output changed and the correction needs looking at."""

    def __init__(self, name, fix, fault, always):
        self.name, self.fix, self.fault, self.always = name, fix, fault, always


FIXES = {
    "dsp.ttl": [Correction("the plug-in declared a doap:Project", declare_plugin_a_project,
                           lambda text: re.search(r"\ba\s+lv2:Plugin\b", text) and "doap:Project" not in text, True),
                Correction("the empty mailbox dropped", lambda text: drop_object(text, "foaf:mbox", "<>"),
                           listed("foaf:mbox", "<>").search, False)],
    "ui.ttl": [Correction("ui:noUserResize dropped from lv2:extensionData",
                          lambda text: drop_object(text, "lv2:extensionData", "ui:noUserResize"),
                          listed("lv2:extensionData", "ui:noUserResize").search, True),
               Correction("opts:interface dropped from lv2:optionalFeature",
                          lambda text: drop_object(text, "lv2:optionalFeature", "opts:interface"),
                          listed("lv2:optionalFeature", "opts:interface").search, True),
               Correction("ui:resize replaced by ui:noUserResize in lv2:optionalFeature",
                          lambda text: replace_object(text, "lv2:optionalFeature", "ui:resize", "ui:noUserResize"),
                          listed("lv2:optionalFeature", "ui:resize").search, False)],
    "manifest.ttl": [Correction("the program presets dropped", drop_program_presets,
                                re.compile(r"\ba\s+pset:Preset\b").search, True)],
}

# The first line of every file this script has corrected: a Turtle comment.
STAMP = "# Corrected by fix-lv2-metadata.py\n"


class UnexpectedMetadata(Exception):
    pass


def replace_atomically(path, text):
    handle, temporary = tempfile.mkstemp(dir=path.parent, prefix=f".{path.name}.")
    with os.fdopen(handle, "w") as out:
        out.write(text)
    os.chmod(temporary, path.stat().st_mode & 0o777)
    os.replace(temporary, path)


def corrected(name, original):
    """The corrected text of one file. Raises UnexpectedMetadata when a
    correction leaves its wrong statement in place, or when on a file JUCE has
    just written (without the stamp) a correction JUCE always needs finds
    nothing to change."""
    fresh = not original.startswith(STAMP)
    text = original[0 if fresh else len(STAMP):]
    for correction in FIXES[name]:
        fixed = correction.fix(text)
        if correction.fault(fixed):
            raise UnexpectedMetadata(f"{name}: {correction.name}: the statement is still there after the correction")
        if fresh and correction.always and fixed == text:
            raise UnexpectedMetadata(f"{name}: {correction.name}: found nothing to change in a freshly generated file")
        text = fixed
    return STAMP + text


def fix_bundle(bundle):
    """Corrects every file first, then replaces those that changed, so a
    failure leaves the bundle as it was."""
    replacements = []
    for name in FIXES:
        path = bundle / name
        if not path.exists():
            continue
        original = path.read_text()
        text = corrected(name, original)
        if text != original:
            replacements.append((path, text))
    for path, text in replacements:
        replace_atomically(path, text)


if __name__ == "__main__":
    if len(sys.argv) != 2 or not pathlib.Path(sys.argv[1], "manifest.ttl").is_file():
        sys.exit("usage: fix-lv2-metadata.py BUNDLE_DIR (the folder holding manifest.ttl)")
    try:
        fix_bundle(pathlib.Path(sys.argv[1]))
    except UnexpectedMetadata as problem:
        sys.exit(f"fix-lv2-metadata.py: {problem}; JUCE's LV2 output has changed, check the corrections")
