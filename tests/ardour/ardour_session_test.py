#!/usr/bin/env python3
"""Ferolune in Ardour 7 without a window, one plug-in format per run.

Runs ferolune_session.lua twice in ardour7-lua (dummy audio backend) with a
throwaway home folder: "create" records a take and renders it dry, through the
plug-in at its defaults and twice with test settings, then saves; "reload"
opens the saved session in a new process, renders again and records the
plug-in's output in real time while its controls move. This script then
checks the renders, the parameter values Ardour read back and the logs.

Everything (home, session, logs, renders as stereo WAV) stays in --output.
Exit status 0 when every check passes.
"""

import argparse
import array
import math
import os
import shutil
import signal
import struct
import subprocess
import sys
import time

# Largest sample difference two renders of the same session may show. VST3
# renders start from a freshly prepared chain and come out identical; an LV2
# instance runs on between renders, so its block-based stages start at other
# offsets and the result moves by float rounding (measured below 1e-6).
MATCH_TOLERANCE = 1e-5
# "Sounds different": RMS of the difference at least this fraction (-26 dB)
# of the reference's RMS.
AUDIBLE_DIFFERENCE = 0.05
# While the transport rolls, the plug-in's gain (recorded output over the dry
# take) must follow an Output_Gain move by at least this fraction of the move
# in dB; the rest of the chain (compressor, limiter, wet mixes) may take some.
GAIN_FOLLOW_FRACTION = 0.6
# Skipped after each control move before measuring (s): the limiter's attack.
SETTLE_SECONDS = 0.1
# A render must carry signal above -60 dBFS RMS and stay below +18 dBFS peaks.
MIN_RMS = 1e-3
MAX_PEAK = 8.0

WAVE_FORMAT_PCM = 1
WAVE_FORMAT_IEEE_FLOAT = 3
WAVE_FORMAT_EXTENSIBLE = 0xFFFE


class CheckFailed(Exception):
    pass


def read_wav_mono(path):
    """Samples of a one-channel WAV (PCM 16/24/32 bit or 32-bit float) as floats."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise CheckFailed(f"{path}: not a RIFF/WAVE file")
    fmt = body = None
    pos = 12
    while pos + 8 <= len(data):
        chunk_id = data[pos:pos + 4]
        size = struct.unpack_from("<I", data, pos + 4)[0]
        chunk = data[pos + 8:pos + 8 + size]
        if chunk_id == b"fmt ":
            fmt = chunk
        elif chunk_id == b"data":
            body = chunk
        pos += 8 + size + (size & 1)
    if fmt is None or body is None:
        raise CheckFailed(f"{path}: no fmt or data chunk")
    tag, channels, _rate, _bytes_per_second, _align, bits = struct.unpack_from("<HHIIHH", fmt)
    if tag == WAVE_FORMAT_EXTENSIBLE and len(fmt) >= 26:
        tag = struct.unpack_from("<H", fmt, 24)[0]
    if channels != 1:
        raise CheckFailed(f"{path}: {channels} channels, expected one")
    if tag == WAVE_FORMAT_IEEE_FLOAT and bits == 32:
        samples = array.array("f")
        samples.frombytes(body[:len(body) // 4 * 4])
        return samples
    if tag == WAVE_FORMAT_PCM and bits in (16, 24, 32):
        width = bits // 8
        scale = float(1 << (bits - 1))
        count = len(body) // width
        if bits == 24:
            return array.array("f", (int.from_bytes(body[i * 3:i * 3 + 3], "little", signed=True) / scale
                                     for i in range(count)))
        codes = array.array("h" if bits == 16 else "i")
        codes.frombytes(body[:count * width])
        return array.array("f", (c / scale for c in codes))
    raise CheckFailed(f"{path}: unsupported WAV format {tag}, {bits} bit")


def write_wav_float(path, channels):
    """Interleaves equally long channels into a 32-bit float WAV at 48 kHz."""
    frames = min(len(c) for c in channels)
    interleaved = array.array("f", bytes(4 * frames * len(channels)))
    for index, channel in enumerate(channels):
        interleaved[index::len(channels)] = channel[:frames]
    payload = interleaved.tobytes()
    rate, count = 48000, len(channels)
    fmt = struct.pack("<HHIIHH", WAVE_FORMAT_IEEE_FLOAT, count, rate, rate * 4 * count, 4 * count, 32)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(payload)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"data" + struct.pack("<I", len(payload)) + payload)


def rms(samples):
    return math.sqrt(sum(x * x for x in samples) / len(samples)) if samples else 0.0


def decibels(ratio):
    return 20.0 * math.log10(ratio) if ratio > 0 else float("-inf")


class Run:
    """One Ardour process: command, log file, "@@" result lines."""

    def __init__(self, phase, log_path, results, seconds):
        self.phase, self.log_path, self.results, self.seconds = phase, log_path, results, seconds

    def lines(self, kind):
        return [words[1:] for words in self.results if words[0] == kind]


def run_logged(what, command, env, log_path, timeout):
    """Runs command in its own process group; kills that group on timeout."""
    started = time.monotonic()
    with open(log_path, "wb") as log:
        process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT, start_new_session=True)
        try:
            status = process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            raise CheckFailed(f"{what} timed out after {timeout:g} s; log {log_path}:\n{log_tail(log_path)}")
    return status, time.monotonic() - started


def log_tail(path, count=25):
    with open(path, errors="replace") as f:
        return "".join(f.readlines()[-count:])


class SessionTest:
    def __init__(self, args):
        self.args = args
        self.format = args.format
        self.out = os.path.abspath(args.output)
        self.home = os.path.join(self.out, "home")
        self.session_folder = os.path.join(self.out, "session")
        self.session_name = "ferolune_" + self.format.lower()
        self.renders_dir = os.path.join(self.out, "renders")
        self.failures = []
        self.summary = []
        self.renders = {}

    # --- setup -----------------------------------------------------------

    def environment(self):
        env = dict(os.environ)
        # Headless. JUCE's plug-in side opens $DISPLAY, or ":0.0" when it is
        # unset, and Xlib ends the whole host when that server goes away (as
        # another test's Xvfb does); a name Xlib cannot parse opens nothing.
        env["DISPLAY"] = ":no-display"
        env.pop("WAYLAND_DISPLAY", None)
        env["HOME"] = self.home
        for name, sub in (("XDG_CONFIG_HOME", ".config"), ("XDG_CACHE_HOME", ".cache"),
                          ("XDG_DATA_HOME", ".local/share"), ("XDG_STATE_HOME", ".local/state")):
            env[name] = os.path.join(self.home, sub)
            os.makedirs(env[name], exist_ok=True)
        bundle_parent = os.path.dirname(os.path.realpath(self.args.bundle))
        # Only the bundle under test: no system plug-ins to scan or confuse.
        empty = os.path.join(self.home, "no-plugins")
        os.makedirs(empty, exist_ok=True)
        env["VST3_PATH"] = bundle_parent if self.format == "VST3" else empty
        env["LV2_PATH"] = bundle_parent if self.format == "LV2" else empty
        return env

    def scan_vst3(self, env):
        # Ardour only lists VST3 plug-ins its out-of-process scanner has
        # indexed; the scanner links Ardour's private libraries.
        scanner_env = dict(env)
        library_dir = os.path.dirname(os.path.realpath(self.args.vst3_scanner))
        inherited = env.get("LD_LIBRARY_PATH")
        scanner_env["LD_LIBRARY_PATH"] = library_dir + (":" + inherited if inherited else "")
        log_path = os.path.join(self.out, "vst3-scan.log")
        bundle = os.path.realpath(self.args.bundle)
        status, _ = run_logged("ardour-vst3-scanner", [self.args.vst3_scanner, "-f", "-q", bundle],
                               scanner_env, log_path, self.args.timeout)
        if status != 0:
            raise CheckFailed(f"ardour-vst3-scanner exited with {status} on {bundle}:\n{log_tail(log_path)}")

    def run_phase(self, phase, env):
        log_path = os.path.join(self.out, phase + ".log")
        command = [self.args.ardour_lua, self.args.script, phase, self.format,
                   os.path.join(self.session_folder, self.session_name), self.session_name]
        stdbuf = shutil.which("stdbuf")
        if stdbuf:
            # Line-buffered, so a crash still leaves every result line in the log.
            command = [stdbuf, "-oL", "-eL"] + command
        status, seconds = run_logged(f"Ardour {phase} phase", command, env, log_path, self.args.timeout)
        with open(log_path, errors="replace") as f:
            text = f.readlines()
        results = [line.split()[1:] for line in text if line.startswith("@@ ")]
        errors = [line.rstrip() for line in text if "[ERROR]" in line or line.startswith("Error:")]
        if status != 0 or errors or ["done", phase] not in results:
            raise CheckFailed(f"Ardour {phase} phase failed (exit status {status}); log {log_path}:\n"
                              + ("\n".join(errors) + "\n" if errors else "") + log_tail(log_path))
        return Run(phase, log_path, results, seconds)

    # --- checks ----------------------------------------------------------

    def check(self, name, passed, detail):
        self.summary.append(f"{'ok  ' if passed else 'FAIL'} {name}: {detail}")
        if not passed:
            self.failures.append(name)

    def collect_renders(self, run):
        by_label = {}
        for label, channel, path in run.lines("render"):
            by_label.setdefault(label, {})[int(channel)] = path
        for label, paths in by_label.items():
            channels = [read_wav_mono(paths[c]) for c in sorted(paths)]
            self.renders[label] = channels
            write_wav_float(os.path.join(self.renders_dir, label + ".wav"), channels)

    def render(self, label):
        if label not in self.renders:
            raise CheckFailed(f"render '{label}' missing from the Ardour logs")
        return self.renders[label]

    def check_signal(self, label, min_seconds=0.0):
        channels = self.render(label)
        frames = min(len(c) for c in channels)
        bad = sum(1 for c in channels for x in c if not math.isfinite(x))
        peak = max((abs(x) for c in channels for x in c if math.isfinite(x)), default=0.0)
        level = min(rms(c) for c in channels)
        passed = bad == 0 and level >= MIN_RMS and peak <= MAX_PEAK and frames >= min_seconds * 48000
        self.check(f"{label} is finite and carries signal", passed,
                   f"{len(channels)} ch x {frames} frames, {bad} non-finite, "
                   f"quietest channel {decibels(level):.1f} dBFS RMS, peak {decibels(peak):.1f} dBFS")

    def check_differs(self, label, reference, meaning):
        a, b = self.render(label), self.render(reference)
        ratios = []
        for x, y in zip(a, b):
            n = min(len(x), len(y))
            ratios.append(rms([x[i] - y[i] for i in range(n)]) / max(rms(y[:n]), 1e-30))
        passed = len(a) == len(b) and min(ratios) >= AUDIBLE_DIFFERENCE
        self.check(f"{label} differs from {reference} ({meaning})", passed,
                   "difference per channel " + ", ".join(f"{decibels(r):.1f} dB" for r in ratios)
                   + f" (needs {decibels(AUDIBLE_DIFFERENCE):.0f} dB)")

    def check_matches(self, label, reference, meaning):
        a, b = self.render(label), self.render(reference)
        worst, where = 0.0, None
        lengths_equal = len(a) == len(b) and all(len(x) == len(y) for x, y in zip(a, b))
        for channel, (x, y) in enumerate(zip(a, b)):
            for i in range(min(len(x), len(y))):
                d = abs(x[i] - y[i])
                if d > worst or d != d:  # a NaN sticks
                    worst, where = d, (channel, i)
        passed = lengths_equal and worst <= MATCH_TOLERANCE
        if worst == 0.0 and lengths_equal:
            detail = "sample-identical"
        else:
            at = f" (channel {where[0]}, {where[1] / 48000:.4f} s)" if where else ""
            detail = (f"largest difference {worst:.3g}{at}, tolerance {MATCH_TOLERANCE:g}"
                      + ("" if lengths_equal else f"; lengths {[len(x) for x in a]} vs {[len(y) for y in b]}"))
        self.check(f"{label} matches {reference} ({meaning})", passed, detail)

    def check_parameters(self, run, tag):
        rows = [r for r in run.lines("param") if r[0] == tag]
        wrong = [f"{r[1]}={r[2]} (expected {r[3]})" for r in rows if float(r[2]) != float(r[3])]
        self.check(f"VST3 parameters read back {tag.replace('_', ' ')}", bool(rows) and not wrong,
                   (", ".join(wrong) if wrong else "exact: " + ", ".join(f"{r[1]}={r[2]}" for r in rows))
                   if rows else "no values reported")

    def check_live_gain_follows(self, create, reload):
        """Output_Gain moves during real-time play show in the recorded level."""
        steps = [(int(position), float(gain_db)) for _, position, gain_db in reload.lines("step")]
        take_start, take_length = (int(v) for v in create.lines("take")[0])
        offset = int(reload.lines("realtime_position")[0][0])
        dry, live = self.render("dry"), self.render("realtime")
        settle = int(SETTLE_SECONDS * 48000)

        def plugin_gain_db(begin, end):
            ratios = [rms(l[begin - offset:end - offset]) / max(rms(d[begin:end]), 1e-30) for d, l in zip(dry, live)]
            return decibels(sum(ratios) / len(ratios))

        # Segments between moves with the take under them; compare the pair
        # of neighbours whose Output_Gain differs most.
        segments = [(steps[i][0] + settle, steps[i + 1][0], steps[i][1]) for i in range(len(steps) - 1)]
        segments = [s for s in segments if s[0] >= take_start and s[1] <= take_start + take_length and s[1] > s[0]]
        pairs = list(zip(segments, segments[1:]))
        best = max(pairs, key=lambda p: abs(p[1][2] - p[0][2]), default=None)
        if best is None or best[1][2] == best[0][2]:
            self.check("Output_Gain moves during play reach the plug-in", False,
                       f"no Output_Gain move between two steps inside the take (steps {steps}, take at {take_start})")
            return
        before, after = best
        move = after[2] - before[2]
        change = plugin_gain_db(after[0], after[1]) - plugin_gain_db(before[0], before[1])
        self.check("Output_Gain moves during play reach the plug-in", change / move >= GAIN_FOLLOW_FRACTION,
                   f"Output_Gain {before[2]:+g} -> {after[2]:+g} dB at {after[0] / 48000:.2f} s; "
                   f"the plug-in's gain moved {change:+.1f} dB (needs {GAIN_FOLLOW_FRACTION * move:+.1f})")

    def check_flag(self, run, kind, meaning):
        values = run.lines(kind)
        self.check(meaning, values == [["true"]], f"Ardour reports {values}")

    # --- main ------------------------------------------------------------

    def execute(self):
        shutil.rmtree(self.out, ignore_errors=True)
        os.makedirs(self.session_folder)
        os.makedirs(self.renders_dir)
        env = self.environment()
        if self.format == "VST3":
            self.scan_vst3(env)

        create = self.run_phase("create", env)
        self.collect_renders(create)
        reload = self.run_phase("reload", env)
        self.collect_renders(reload)
        self.check("Ardour ran both phases without an error", True, "exit status 0, no [ERROR] lines")

        self.check_signal("dry")
        self.check_signal("defaults")
        self.check_signal("settings")
        self.check_differs("defaults", "dry", "the plug-in processes the track")
        self.check_differs("settings", "defaults", "controls set through Ardour reach the plug-in")
        self.check_matches("settings_again", "settings", "renders repeat")
        self.check_matches("reloaded", "settings", "the saved session restores the plug-in")
        if self.format == "VST3":
            self.check_parameters(create, "before_save")
            self.check_parameters(reload, "after_reload")
            self.check_parameters(reload, "after_bounce")
            self.check_parameters(reload, "after_play")
        self.check_signal("realtime", min_seconds=1.0)
        self.check_live_gain_follows(create, reload)
        self.check("plug-in reports no latency to Ardour", reload.lines("latency") == [["0"]],
                   f"Ardour reports {reload.lines('latency')} samples")
        self.check_flag(reload, "active", "plug-in still active after real-time play")
        self.check_flag(reload, "still_on_track", "plug-in still on the track after real-time play")

        timing = f"create {create.seconds:.1f} s, reload and play {reload.seconds:.1f} s"
        return timing


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--format", choices=("VST3", "LV2"), required=True)
    parser.add_argument("--bundle", required=True, help="the built Ferolune.vst3 or Ferolune.lv2 folder")
    parser.add_argument("--ardour-lua", required=True)
    parser.add_argument("--vst3-scanner", help="Ardour's ardour-vst3-scanner (VST3 only)")
    parser.add_argument("--script", required=True, help="ferolune_session.lua")
    parser.add_argument("--output", required=True)
    parser.add_argument("--timeout", type=float, default=180.0, help="seconds per Ardour process")
    args = parser.parse_args()
    if args.format == "VST3" and not args.vst3_scanner:
        parser.error("--vst3-scanner is needed for VST3")

    test = SessionTest(args)
    try:
        timing = test.execute()
    except CheckFailed as error:
        if test.summary:
            print("\n".join(test.summary))
        print(f"FAIL Ardour {args.format} session: {error}", file=sys.stderr)
        print(f"Renders and logs: {test.out}", file=sys.stderr)
        return 1
    print("\n".join(test.summary))
    if test.failures:
        print(f"FAIL Ardour {args.format} session: {len(test.failures)} check(s) failed; "
              f"renders and logs: {test.out}", file=sys.stderr)
        return 1
    print(f"Ardour {args.format} session: {len(test.summary)} checks passed ({timing})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
