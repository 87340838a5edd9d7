#!/usr/bin/env python3
"""Runs scripts/fix-lv2-metadata.py over a small bundle shaped like JUCE's output
and checks it with Debian's LV2 validator (lv2_validate, package sordi)."""

import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "fix-lv2-metadata.py"

# What JUCE 7.0.5's LV2 helper writes, cut down to the statements that matter.
MANIFEST = """@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .
@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .
@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .
@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .
@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .

<http://example.org/fx>
\ta lv2:Plugin ;
\tlv2:binary <libFx.so> ;
\trdfs:seeAlso <dsp.ttl> .

<http://example.org/fx:UI>
\ta ui:X11UI ;
\tlv2:binary <libFx.so> ;
\trdfs:seeAlso <ui.ttl> .

<http://example.org/fx:preset1>
\ta pset:Preset ;
\tlv2:appliesTo <http://example.org/fx> ;
\trdfs:label "" ;
\tstate:state [ <http://example.org/fx:Program> "0"^^xsd:int ; ] .

"""

DSP = """@prefix doap:  <http://usefulinc.com/ns/doap#> .
@prefix foaf:  <http://xmlns.com/foaf/0.1/> .
@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .
@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .

<http://example.org/fx>
\tui:ui <http://example.org/fx:UI> ;
\ta lv2:Plugin ;
\tdoap:name "Fx" ;
\tdoap:maintainer [
\t\ta foaf:Person ;
\t\tfoaf:name "Maker" ;
\t\tfoaf:homepage <https://maker.example> ;
\t\tfoaf:mbox MAILBOX ;
\t] ;
\tdoap:release [
\t\ta doap:Version ;
\t\tdoap:revision "1.0.0" ;
\t] ;
\tlv2:optionalFeature
\t\tlv2:hardRTCapable .
"""

UI = """@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .
@prefix opts: <http://lv2plug.in/ns/ext/options#> .
@prefix ui:   <http://lv2plug.in/ns/extensions/ui#> .
@prefix urid: <http://lv2plug.in/ns/ext/urid#> .

<http://example.org/fx:UI>
\tlv2:extensionData
\t\tui:idleInterface ,
\t\topts:interface ,
\t\tui:noUserResize ,
\t\tui:resize ;

\tlv2:requiredFeature
\t\tui:idleInterface ,
\t\turid:map ,
\t\tui:parent ,
\t\t<http://lv2plug.in/ns/ext/instance-access> ;

\tlv2:optionalFeature
\t\tui:noUserResize ,
\t\topts:interface ,
\t\topts:options .
"""


def write_bundle(root, mailbox="<>", resizable=False):
    bundle = pathlib.Path(root)
    (bundle / "manifest.ttl").write_text(MANIFEST)
    (bundle / "dsp.ttl").write_text(DSP.replace("MAILBOX", mailbox))
    # For a resizable editor JUCE lists ui:resize where a fixed one has ui:noUserResize.
    ui = UI.replace("\t\tui:noUserResize ,\n\t\topts:interface", "\t\tui:resize ,\n\t\topts:interface") if resizable else UI
    (bundle / "ui.ttl").write_text(ui)
    return bundle


def fix(bundle):
    subprocess.run([sys.executable, str(SCRIPT), str(bundle)], check=True)
    return {name: (bundle / name).read_text() for name in ("manifest.ttl", "dsp.ttl", "ui.ttl")}


def validation_errors(bundle):
    """(exit code, number of errors lv2_validate reports) for the bundle's files."""
    result = subprocess.run(["lv2_validate"] + [str(bundle / name) for name in ("manifest.ttl", "dsp.ttl", "ui.ttl")],
                            capture_output=True, text=True)
    return result.returncode, len(re.findall(r"^error:", result.stdout + result.stderr, re.MULTILINE))


def statement(text, predicate):
    """The objects of predicate's statement, as written."""
    return re.search(rf"{predicate}\s+([^;.]*)[;.]", text).group(1).split()


class FixLv2Metadata(unittest.TestCase):
    def test_generated_bundle_fails_validation_and_the_fixed_one_passes(self):
        with tempfile.TemporaryDirectory() as root:
            bundle = write_bundle(root)
            code, errors = validation_errors(bundle)
            self.assertEqual(code, 1)
            self.assertEqual(errors, 6)
            fix(bundle)
            self.assertEqual(validation_errors(bundle), (0, 0))

    def test_only_the_wrong_statements_go_and_a_second_run_changes_nothing(self):
        with tempfile.TemporaryDirectory() as root:
            files = fix(write_bundle(root))
            self.assertEqual(fix(pathlib.Path(root)), files)
        self.assertIn("\ta lv2:Plugin , doap:Project ;\n", files["dsp.ttl"])
        self.assertNotIn("foaf:mbox", files["dsp.ttl"])
        self.assertIn('\t\tfoaf:homepage <https://maker.example> ;\n\t] ;', files["dsp.ttl"])
        self.assertEqual(statement(files["ui.ttl"], "lv2:extensionData"),
                         ["ui:idleInterface", ",", "opts:interface", ",", "ui:resize"])
        self.assertEqual(statement(files["ui.ttl"], "lv2:optionalFeature"), ["ui:noUserResize", ",", "opts:options"])
        self.assertIn("\t\t<http://lv2plug.in/ns/ext/instance-access> ;\n", files["ui.ttl"])
        self.assertNotIn("pset:Preset ;", files["manifest.ttl"])
        self.assertIn("<http://example.org/fx:UI>\n\ta ui:X11UI ;", files["manifest.ttl"])

    def test_a_resizable_editor_is_declared_not_user_resizable(self):
        with tempfile.TemporaryDirectory() as root:
            bundle = write_bundle(root, resizable=True)
            self.assertEqual(statement((bundle / "ui.ttl").read_text(), "lv2:optionalFeature"),
                             ["ui:resize", ",", "opts:interface", ",", "opts:options"])
            files = fix(bundle)
            self.assertEqual(fix(bundle), files)
            self.assertEqual(validation_errors(bundle), (0, 0))
        self.assertEqual(statement(files["ui.ttl"], "lv2:optionalFeature"), ["ui:noUserResize", ",", "opts:options"])
        self.assertEqual(statement(files["ui.ttl"], "lv2:extensionData"),
                         ["ui:idleInterface", ",", "opts:interface", ",", "ui:resize"])

    def test_a_real_mailbox_stays(self):
        with tempfile.TemporaryDirectory() as root:
            files = fix(write_bundle(root, mailbox="<mailto:maker@maker.example>"))
        self.assertIn("\t\tfoaf:mbox <mailto:maker@maker.example> ;\n", files["dsp.ttl"])

    def test_output_the_corrections_do_not_know_stops_the_script_and_changes_nothing(self):
        # (file, what JUCE might write instead, what the error names)
        cases = [
            ("dsp.ttl", ("\ta lv2:Plugin ;", "\ta lv2:Plugin , lv2:LimiterPlugin ;"), "doap:Project"),
            ("manifest.ttl", ("\ta pset:Preset ;", "\ta pset:Preset , pset:Bank ;"), "program presets"),
            ("manifest.ttl", ("\ta pset:Preset ;", "\ta lv2:Resource ;"), "program presets"),
            ("ui.ttl", ("\t\topts:interface ,\n\t\topts:options", "\t\topts:options"), "opts:interface"),
        ]
        for name, (old, new), named in cases:
            with self.subTest(name=name, new=new), tempfile.TemporaryDirectory() as root:
                bundle = write_bundle(root)
                path = bundle / name
                self.assertIn(old, path.read_text())
                path.write_text(path.read_text().replace(old, new))
                before = {f: (bundle / f).read_text() for f in ("manifest.ttl", "dsp.ttl", "ui.ttl")}
                result = subprocess.run([sys.executable, str(SCRIPT), str(bundle)], capture_output=True, text=True)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(name, result.stderr)
                self.assertIn(named, result.stderr)
                self.assertEqual({f: (bundle / f).read_text() for f in before}, before)


if __name__ == "__main__":
    unittest.main()
