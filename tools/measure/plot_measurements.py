#!/usr/bin/env python3
"""Draws the documentation's plots from ferolune-measure's CSV files and a
Google Benchmark JSON file.

Usage: plot_measurements.py DATA_FOLDER OUTPUT_FOLDER [--bench BENCH.json]

Writes one PNG per figure into OUTPUT_FOLDER (created if missing), each
replaced atomically. The PNGs carry no software version or date, so the same
data gives the same bytes. Figures whose data is missing are left out (the
quick pipeline check measures one macro only); the CPU figure needs --bench.
"""

import argparse
import csv
import json
import os
import pathlib
import sys
import tempfile

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402 (the backend is chosen first)
import matplotlib.ticker  # noqa: E402

# The editor's colours: background, bar fills by section, meter red, text.
BACKGROUND = "#151b1d"
PLOT_AREA = "#1e1f21"
GRID = "#2a3037"
TEXT = "#ffffff"
MUTED = "#9aa0a8"
GREEN = "#00ffa3"    # input stage: POWER
MAGENTA = "#e600ff"  # tone: FOCUS, FAT
YELLOW = "#fff200"   # space and detail: DOUBLER, REVERB, DELAY, CLARITY, DE-ESSER
RED = "#ff3b30"
GOLD = "#c99917"

MACROS = {
    # CSV name: (title, section colour)
    "power": ("Power", GREEN),
    "focus": ("Focus", MAGENTA),
    "fat": ("Fat", MAGENTA),
    "doubler": ("Doubler", YELLOW),
    "reverb": ("Reverb", YELLOW),
    "delay": ("Delay", YELLOW),
    "clarity": ("Clarity", YELLOW),
    "de_ess": ("De-Ess", YELLOW),
}
TIME_EFFECTS = {"doubler", "reverb", "delay"}

UMASK = os.umask(0o022)
os.umask(UMASK)

WIDTH_IN, HEIGHT_IN, DPI = 8.0, 3.6, 100  # 800 x 360 pixels: README width
INIT = "others at INIT"
HOST = "48 kHz stereo, blocks of 512"

plt.rcParams.update({
    "font.family": "DejaVu Sans",
    "font.size": 9,
    "figure.facecolor": BACKGROUND,
    "axes.facecolor": PLOT_AREA,
    "axes.edgecolor": GRID,
    "axes.labelcolor": TEXT,
    "axes.titlecolor": TEXT,
    "axes.titlesize": 11,
    "axes.grid": True,
    "axes.axisbelow": True,
    "grid.color": GRID,
    "grid.linewidth": 0.8,
    "xtick.color": MUTED,
    "ytick.color": MUTED,
    "legend.facecolor": BACKGROUND,
    "legend.edgecolor": GRID,
    "legend.labelcolor": TEXT,
    "legend.fontsize": 8,
})


def shade(colour, strength):
    """`colour` mixed into the plot area: strength 0 faint, 1 the full colour."""
    base = [int(PLOT_AREA[i:i + 2], 16) for i in (1, 3, 5)]
    full = [int(colour[i:i + 2], 16) for i in (1, 3, 5)]
    weight = 0.3 + 0.7 * strength
    return "#" + "".join(f"{round(b + (f - b) * weight):02x}" for b, f in zip(base, full))


def read_rows(path):
    with open(path, newline="") as file:
        return list(csv.DictReader(file))


def figure(columns=1):
    fig, axes = plt.subplots(1, columns, figsize=(WIDTH_IN, HEIGHT_IN), dpi=DPI, squeeze=False)
    return fig, list(axes[0])


def save(fig, caption, out_dir, name):
    """Writes the figure with its one-line caption, atomically, without metadata that changes."""
    fig.text(0.01, 0.015, caption, color=MUTED, fontsize=7.5, ha="left", va="bottom")
    fig.tight_layout(rect=(0, 0.06, 1, 1))
    target = out_dir / name
    handle, temporary = tempfile.mkstemp(prefix="." + name, suffix=".png", dir=out_dir)
    os.close(handle)
    try:
        fig.savefig(temporary, dpi=DPI, facecolor=BACKGROUND, metadata={"Software": None})
        os.chmod(temporary, 0o666 & ~UMASK)  # mkstemp makes it private; an ordinary file is wanted
        os.replace(temporary, target)
    finally:
        if os.path.exists(temporary):
            os.remove(temporary)
    plt.close(fig)
    print(f"wrote {target}")


def frequency_axis(ax):
    ax.set_xscale("log")
    ax.set_xlim(20, 20000)
    ticks = [20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000]
    ax.set_xticks(ticks)
    ax.set_xticklabels(["20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k"])
    ax.minorticks_off()
    ax.set_xlabel("frequency (Hz)")


def titled_legend(ax, title, **options):
    """A legend in the upper left whose title (the control's name) reads in the text colour."""
    ax.legend(title=title, title_fontsize=8, loc="upper left", **options)
    ax.get_legend().get_title().set_color(TEXT)


def plot_responses(data, out_dir):
    path = data / "responses.csv"
    if not path.exists():
        return
    rows = read_rows(path)
    for macro in dict.fromkeys(row["macro"] for row in rows):
        title, colour = MACROS[macro]
        genders = sorted({row["gender"] for row in rows if row["macro"] == macro})
        fig, axes = figure(len(genders))
        for ax, gender in zip(axes, genders):
            mine = [row for row in rows if row["macro"] == macro and row["gender"] == gender]
            values = sorted({float(row["value"]) for row in mine})
            for value in values:
                curve = [row for row in mine if float(row["value"]) == value]
                ax.plot([float(r["frequency_hz"]) for r in curve], [float(r["gain_db"]) for r in curve],
                        color=shade(colour, value / max(values[-1], 1e-9)), linewidth=1.6, label=f"{value:g}")
            frequency_axis(ax)
            ax.set_ylim(-30, 30)
            ax.set_ylabel("gain (dB)")
            heading = f"{title}: frequency response"
            if len(genders) > 1:
                heading = f"{title}, Gender {'on (female)' if gender == '1' else 'off (male)'}"
            ax.set_title(heading)
            titled_legend(ax, title, ncol=len(values), columnspacing=1.0, handlelength=1.5)
        how = f"Exponential sine sweep at -40 dBFS (compressors idle), deconvolved; {HOST}; {INIT}"
        if macro in TIME_EFFECTS:
            how += "; 1/6-octave power average"
        save(fig, how + ".", out_dir, f"response-{macro.replace('_', '-')}.png")


def level_axes(ax, low=-60, high=0):
    ax.set_xlim(low, high)
    ax.set_xlabel("input level (dBFS, sine peak)")


def plot_static_curves(data, out_dir):
    path = data / "static_curves.csv"
    if not path.exists():
        return
    rows = read_rows(path)
    specs = {
        "power": ("Power: output against input", GREEN, "Power", "static-power.png"),
        "output_gain": ("Output gain: output against input", GOLD, "Output_Gain (dB)", "static-output.png"),
    }
    for curve_name, (title, colour, legend, file_name) in specs.items():
        mine = [row for row in rows if row["curve"] == curve_name]
        if not mine:
            continue
        values = sorted({float(row["value"]) for row in mine})
        fig, (ax,) = figure()
        ax.plot([-60, 0], [-60, 0], color=MUTED, linestyle=":", linewidth=1, label="unity")
        for index, value in enumerate(values):
            curve = [row for row in mine if float(row["value"]) == value]
            ax.plot([float(r["input_dbfs"]) for r in curve], [float(r["output_dbfs"]) for r in curve],
                    color=shade(colour, (index + 1) / len(values)), linewidth=1.8, marker="o", markersize=2.5,
                    label=f"{value:+g}" if curve_name == "output_gain" else f"{value:g}")
        level_axes(ax)
        ax.set_ylabel("output level (dBFS, sine peak)")
        ax.set_title(title)
        titled_legend(ax, legend)
        save(fig, f"1 kHz tone, each level held 1 s (settled), output RMS x sqrt 2 over the last 0.2 s; {HOST}; {INIT}.",
             out_dir, file_name)


def plot_de_ess(data, out_dir):
    path = data / "de_ess_reduction.csv"
    if not path.exists():
        return
    rows = read_rows(path)
    values = sorted({float(row["de_ess"]) for row in rows})
    fig, (ax,) = figure()
    for index, value in enumerate(values):
        curve = [row for row in rows if float(row["de_ess"]) == value]
        ax.plot([float(r["input_dbfs"]) for r in curve], [float(r["gain_reduction_db"]) for r in curve],
                color=shade(YELLOW, (index + 1) / len(values)), linewidth=1.8, marker="o", markersize=2.5,
                label=f"{value:g}")
    level_axes(ax)
    ax.set_ylabel("gain reduction (dB)")
    ax.set_title("De-Ess: gain reduction of a 6 kHz tone")
    titled_legend(ax, "De-Ess")
    save(fig, f"6 kHz tone, each level held 1 s; output level with De-Ess 0 (off) minus output level at the setting; {HOST}; {INIT}.",
         out_dir, "static-de-ess.png")


def plot_reverb(data, out_dir):
    path = data / "reverb_decay.csv"
    if not path.exists():
        return
    rows = read_rows(path)
    rt60 = float(read_rows(data / "reverb_rt60.csv")[0]["rt60_s"])
    times = [float(r["time_s"]) for r in rows]
    decay = [float(r["decay_db"]) for r in rows]
    fig, (ax,) = figure()
    ax.plot(times, decay, color=YELLOW, linewidth=1.8, label="energy decay (Schroeder)")
    ax.plot([0, rt60], [0, -60], color=MUTED, linestyle="--", linewidth=1,
            label=f"RT60 {rt60:.2f} s (fit from -5 to -25 dB)")
    ending = next((t for t, d in zip(times, decay) if d < -80), times[-1])
    ax.set_xlim(0, min(times[-1], 1.15 * ending))
    ax.set_ylim(-80, 3)
    ax.set_xlabel("time (s)")
    ax.set_ylabel("remaining energy (dB)")
    ax.set_title("Reverb: energy decay of the room")
    ax.legend(loc="upper right")
    save(fig, f"Impulse at Reverb 1 minus the dry path scaled to its share; backward-integrated energy, both channels; {HOST}.",
         out_dir, "time-reverb.png")


def plot_taps(data, out_dir, effect, title, unit_scale, unit, how):
    path = data / f"{effect}_envelope.csv"
    if not path.exists():
        return
    rows = read_rows(path)
    taps = read_rows(data / f"{effect}_taps.csv")
    fig, (ax,) = figure()
    times = [float(r["time_s"]) * unit_scale for r in rows]
    ax.plot(times, [float(r["level_db"]) for r in rows], color=YELLOW, linewidth=1.4, label="envelope")
    for index, tap in enumerate(taps):
        ax.axvline(float(tap["time_s"]) * unit_scale, color=MAGENTA, linestyle=":", linewidth=1.1,
                   label="tap times" if index == 0 else None)
    ax.set_xlim(0, times[-1])
    ax.set_ylim(-80, 3)
    ax.set_xlabel(f"time ({unit})")
    ax.set_ylabel("level (dB re. loudest window)")
    ax.set_title(title)
    ax.legend(loc="upper right")
    save(fig, how, out_dir, f"time-{effect}.png")


def plot_presets(data, out_dir):
    path = data / "presets.csv"
    if not path.exists():
        return
    rows = [row for row in read_rows(path) if row["integrated_lufs"]]
    if not rows:
        return
    names = [row["preset"] for row in rows]
    positions = list(range(len(rows)))[::-1]
    fig, axes = plt.subplots(1, 2, figsize=(WIDTH_IN, max(HEIGHT_IN, 0.5 + 0.26 * len(rows))), dpi=DPI,
                             sharey=True, gridspec_kw={"width_ratios": [1, 1]})
    loudness, peak = axes
    loudness.barh(positions, [float(r["integrated_lufs"]) + 40 for r in rows], left=-40, color=YELLOW, height=0.6)
    loudness.set_xlim(-40, 5)
    loudness.set_xlabel("integrated loudness (LUFS)")
    loudness.set_yticks(positions)
    loudness.set_yticklabels(names)
    loudness.set_title("Presets: loudness")
    peak.scatter([float(r["true_peak_dbtp"]) for r in rows], positions, color=RED, s=18, zorder=3, label="true peak")
    with_ceiling = [(r, p) for r, p in zip(rows, positions) if r["true_peak_dbtp_with_ceiling"]]
    if with_ceiling:
        peak.scatter([float(r["true_peak_dbtp_with_ceiling"]) for r, _ in with_ceiling], [p for _, p in with_ceiling],
                     facecolors="none", edgecolors=GREEN, linewidths=1.5, s=22, zorder=3,
                     label=f"with the output ceiling at {float(with_ceiling[0][0]['ceiling_dbtp']):g} dBTP")
        loudness.scatter([float(r["integrated_lufs_with_ceiling"]) for r, _ in with_ceiling], [p for _, p in with_ceiling],
                         facecolors="none", edgecolors=GREEN, linewidths=1.5, s=22, zorder=3)
    peaks = [float(r["true_peak_dbtp"]) for r in rows] + [float(r["true_peak_dbtp_with_ceiling"]) for r, _ in with_ceiling]
    peak.set_xlim(min(-6.0, min(peaks) - 2.0), max(3.0, max(peaks) + 2.0))
    peak.axvline(0, color=MUTED, linestyle=":", linewidth=1)
    for ax in axes:
        ax.yaxis.grid(False)
    peak.set_xlabel("true peak (dBTP)")
    peak.set_title("Presets: true peak")
    peak.legend(loc="lower left")
    fig.set_size_inches(WIDTH_IN, max(HEIGHT_IN, 0.9 + 0.24 * len(rows)))
    save(fig, "The demo vocal on both inputs, tail included; libebur128 (ITU-R BS.1770-4), stereo programme; "
              "presets leave the gains at 0 dB.", out_dir, "presets.png")


def optional_float(text):
    """A CSV cell as a number; NaN (a gap in a curve) where it is empty."""
    return float(text) if text else float("nan")


def plot_match(data, out_dir):
    path = data / "presets.csv"
    if not path.exists():
        return
    rows = [row for row in read_rows(path) if row["integrated_lufs"] and row.get("integrated_lufs_with_match")]
    if not rows:
        return
    names = [row["preset"] for row in rows]
    positions = list(range(len(rows)))[::-1]
    fig, (ax,) = figure()
    fig.set_size_inches(WIDTH_IN, max(HEIGHT_IN, 0.9 + 0.24 * len(rows)))
    off = [float(r["integrated_lufs"]) for r in rows]
    on = [float(r["integrated_lufs_with_match"]) for r in rows]
    cold = [optional_float(r.get("integrated_lufs_with_match_from_start", "")) for r in rows]
    source = float(rows[0]["input_lufs"])
    ax.barh(positions, [value + 40 for value in off], left=-40, color=YELLOW, height=0.6, label="MATCH off: the preset's own level")
    ax.scatter(cold, positions, facecolors="none", edgecolors=GREEN, linewidths=1.2, s=26, zorder=3,
               label="MATCH on from the first sample")
    ax.scatter(on, positions, facecolors=GREEN, edgecolors=GREEN, s=26, zorder=4, label="MATCH on, settled (as ferolune-render)")
    ax.axvline(source, color=TEXT, linestyle="--", linewidth=1.1, zorder=2, label=f"the input: {source:.1f} LUFS")
    ax.set_xlim(-40, max(5.0, max(off) + 3.0))
    ax.set_ylim(-0.7, len(rows) + 1.6)  # room above the bars for the legend
    ax.set_xlabel("integrated loudness (LUFS)")
    ax.set_yticks(positions)
    ax.set_yticklabels(names)
    ax.yaxis.grid(False)
    ax.set_title("Presets with MATCH off and on")
    ax.legend(loc="upper center", ncol=2)
    save(fig, "The demo vocal (7.4 s) on both inputs, tail included; a fresh processor per preset, gains at 0 dB; "
              "settled: after the renderer's 10 s pre-roll; libebur128.", out_dir, "match.png")


def plot_ride(data, out_dir):
    path = data / "ride.csv"
    if not path.exists():
        return
    rows = read_rows(path)
    phrases = read_rows(data / "ride_phrases.csv")
    preset, target = phrases[0]["preset"], float(phrases[0]["target_lufs"])
    times = [float(r["time_s"]) for r in rows]
    fig, (ax, gain) = plt.subplots(2, 1, figsize=(WIDTH_IN, HEIGHT_IN * 1.3), dpi=DPI, sharex=True,
                                   gridspec_kw={"height_ratios": [3, 1]})
    ax.plot(times, [optional_float(r["input_lufs"]) for r in rows], color=MUTED, linewidth=1.0, linestyle=":",
            label="the take (input)")
    ax.plot(times, [optional_float(r["ride_off_lufs"]) for r in rows], color=YELLOW, linewidth=1.6, label="RIDE off")
    ax.plot(times, [optional_float(r["ride_on_lufs"]) for r in rows], color=GREEN, linewidth=1.6,
            label=f"RIDE on at {target:g} LUFS")
    for phrase in phrases:
        start, end = float(phrase["start_s"]), float(phrase["end_s"])
        ax.axvspan(start, end, color=GRID, alpha=0.35, linewidth=0)
        ax.text((start + end) / 2, -49, f"phrase at {float(phrase['input_lufs']):g} LUFS", color=MUTED, fontsize=7.5,
                ha="center", va="bottom")
    ax.set_ylim(-50, 10)  # room above the curves for the legend
    ax.set_ylabel("momentary loudness (LUFS)")
    ax.set_title(f"RIDE: four phrases through \"{preset}\"")
    ax.legend(loc="upper right", ncol=3)
    gain.plot(times, [float(r["ride_gain_db"]) for r in rows], color=GREEN, linewidth=1.4)
    gain.axhline(0, color=MUTED, linestyle=":", linewidth=1)
    gain.set_ylim(-13, 13)
    gain.set_yticks([-12, -6, 0, 6, 12])
    gain.set_ylabel("RIDE gain (dB)")
    gain.set_xlim(0, times[-1])
    gain.set_xlabel("time (s)")
    save(fig, "Demo vocal pieces scaled per phrase, both inputs; RIDE on from the first sample; momentary loudness "
              "(400 ms window, at its middle), libebur128.", out_dir, "ride.png")


def benchmark_figures(bench):
    """(whole plug-in by block, reverb engines by block) from Google Benchmark's JSON."""
    plugin, engines = {}, {}
    for entry in bench["benchmarks"]:
        if entry.get("run_type") == "aggregate":
            continue
        name = entry["name"]
        if name.startswith("processBlock/rate:48000/") and name.endswith("/channels:2/setting:0"):
            block = int(name.split("block:")[1].split("/")[0])
            value = float(entry["cpu/audio"])
            plugin[block] = min(plugin.get(block, value), value)
        elif name.startswith("Convolver") and "/" in name and "cpu_per_audio_s" in entry:
            engine, block = name.split("/")[:2]
            figures = engines.setdefault(engine[len("Convolver"):], {})
            value = float(entry["cpu_per_audio_s"])
            figures[int(block)] = min(figures.get(int(block), value), value)
    return plugin, engines


ENGINES = [
    # benchmark name: (label, colour, line style)
    ("Ferolune", "Ferolune (this reverb)", YELLOW, "-"),
    ("JuceUniform", "JUCE uniform", MUTED, "--"),
    ("JuceNonUniform256", "JUCE non-uniform {256}", MUTED, "-."),
    ("JuceNonUniform1024", "JUCE non-uniform {1024}", MUTED, ":"),
    ("Zita", "zita-convolver", MAGENTA, "--"),
]


def plot_cpu(bench_path, out_dir):
    with open(bench_path) as file:
        bench = json.load(file)
    plugin, engines = benchmark_figures(bench)
    if not plugin and not engines:
        print(f"plot_measurements: no usable benchmarks in {bench_path}", file=sys.stderr)
        return False
    context = bench.get("context", {})
    fig, (whole, reverb) = figure(2)
    blocks = sorted(plugin)
    whole.plot(blocks, [100 * plugin[b] for b in blocks], color=GREEN, marker="o", markersize=3.5, linewidth=1.8,
               label="whole plug-in, controls at defaults")
    reverb_only = engines.get("Ferolune", {})
    if reverb_only:
        b = sorted(reverb_only)
        whole.plot(b, [100 * reverb_only[x] for x in b], color=YELLOW, marker="o", markersize=3, linewidth=1.2,
                   label="its reverb engine alone")
    whole.set_title("Whole plug-in")
    for engine, label, colour, style in ENGINES:
        figures = engines.get(engine)
        if figures:
            b = sorted(figures)
            reverb.plot(b, [100 * figures[x] for x in b], color=colour, linestyle=style, marker="o", markersize=3,
                        linewidth=1.6, label=label)
    reverb.set_yscale("log")
    reverb.yaxis.set_major_formatter(matplotlib.ticker.FuncFormatter(lambda value, _: f"{value:g}"))
    reverb.set_title("Reverb engine against its peers")
    for ax in (whole, reverb):
        ax.set_xscale("log", base=2)
        ax.set_xticks([32, 64, 128, 256, 512, 1024])
        ax.set_xticklabels(["32", "64", "128", "256", "512", "1024"])
        ax.minorticks_off()
        ax.set_xlabel("host block (samples)")
        ax.set_ylabel("CPU (% of one core)")
        ax.legend(loc="upper right")
    highest = max([100 * v for v in plugin.values()] + [100 * v for v in reverb_only.values()] + [0.1])
    whole.set_ylim(0, 1.45 * highest)  # room for the legend above the curves
    date = context.get("date", "unknown date")[:10]
    model = context.get("cpu_model", "unknown CPU")
    load = context.get("load_avg") or []
    shared = f", shared machine (load {load[0]:.1f})" if load and load[0] > 1.0 else ""
    save(fig, f"Google Benchmark, 48 kHz stereo, CPU time per second of audio, best run; {date}, {model}{shared}.",
         out_dir, "cpu.png")
    return True


def main(arguments):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("data", type=pathlib.Path)
    parser.add_argument("output", type=pathlib.Path)
    parser.add_argument("--bench", type=pathlib.Path)
    options = parser.parse_args(arguments)
    if not (options.data / "responses.csv").exists():
        print(f"plot_measurements: no measurements in {options.data} (run ferolune-measure first)", file=sys.stderr)
        return 1
    options.output.mkdir(parents=True, exist_ok=True)

    plot_responses(options.data, options.output)
    plot_static_curves(options.data, options.output)
    plot_de_ess(options.data, options.output)
    plot_reverb(options.data, options.output)
    plot_taps(options.data, options.output, "echo", "Delay: echoes of an impulse", 1.0, "s",
              f"Impulse at Delay 1: energy in 2 ms windows, both channels; dotted: the six taps' times; {HOST}; {INIT}.")
    plot_taps(options.data, options.output, "doubler", "Doubler: copies of an impulse", 1000.0, "ms",
              f"Impulse at Doubler 1, fresh processor: energy in 0.2 ms windows, both channels; dotted: tap times; {HOST}.")
    plot_presets(options.data, options.output)
    plot_match(options.data, options.output)
    plot_ride(options.data, options.output)
    if options.bench is not None and not plot_cpu(options.bench, options.output):
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
