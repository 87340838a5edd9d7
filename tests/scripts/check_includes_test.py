#!/usr/bin/env python3
"""Feeds scripts/check-includes.py small source trees, good and bad."""

import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-includes.py"


def run_on(files):
    """Writes files ({path under src/: text}) into a temporary src/ and runs the check on it."""
    with tempfile.TemporaryDirectory() as root:
        src = pathlib.Path(root) / "src"
        for name, text in files.items():
            path = src / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        result = subprocess.run([sys.executable, str(SCRIPT), str(src)], capture_output=True, text=True)
        return result.returncode, result.stdout


class CheckIncludes(unittest.TestCase):
    def test_downward_own_folder_and_library_includes_pass(self):
        code, out = run_on({
            "util/RelaxedAtomic.h": "#include <atomic>\n",
            "fx/Mixer.h": '#include "util/RelaxedAtomic.h"\n#include "fx/FXContext.h"\n#include "Local.h"\n',
            "effects/butterworth/ButterFilter.h": '#include "fx/FX.h"\n#include "effects/butterworth/ButterTypes.h"\n',
            "editor/Editor.h": '#include "processor/Processor.h"\n#include <juce_gui_basics/juce_gui_basics.h>\n',
            "processor/Processor.cpp": '#include "editor/Editor.h"\n',
        })
        self.assertEqual((code, out), (0, ""))

    def test_each_kind_of_upward_include_is_reported_with_its_line(self):
        cases = [
            ("fx/Mixer.cpp", '#include "fx/Mixer.h"\n#include "processor/DryBufferPool.h"\n', "fx/Mixer.cpp:2:"),
            ("effects/ScratchPair.h", '#include <processor/DryBufferPool.h>\n', "effects/ScratchPair.h:1:"),
            ("presets/Link.h", '#include "processor/PresetBoxState.h"\n', "same layer"),
            ("convolution/Reverb.h", '  #  include "effects/RTGain.h"\n', "same layer"),
            ("processor/Processor.h", '#include "editor/Editor.h"\n', "higher layer"),
            ("util/Thing.h", '#include "../fx/FX.h"\n', '".."'),
            ("widgets/Knob.h", "\n", "in no layer"),
        ]
        for name, text, expected in cases:
            with self.subTest(name=name):
                code, out = run_on({name: text})
                self.assertEqual(code, 1)
                self.assertIn(expected, out)
                self.assertEqual(len(out.splitlines()), 1)


if __name__ == "__main__":
    unittest.main()
