#!/usr/bin/env python3
"""Writes the built-in reverb impulse response, assets/ir/VocalRoom.wav.

A seeded synthetic room: a short pre-delay, a cluster of early reflections
(different in each ear), then a dense noise tail whose high frequencies die
away faster than its body, like a small warm plate. The two tails share most
of one noise source and take a smaller part each from their own, so the
stereo image is wide but not hollow.

The result is fixed: 44.1 kHz, 24-bit PCM, 2 channels, 66002 frames
(396056 bytes). The reverb stage does not normalise the response, so its
level is set here: channel peaks 0.53 and 0.44, and a root of the sum of
squares of 5.3 per channel, which the vocal chain's reverb gain relies on.

Standard library only. Run with no arguments to rewrite the file, or with
--check to verify that the shipped file is what this script makes.
"""

import argparse
import math
import os
import random
import struct
import sys

SAMPLE_RATE = 44100
FRAMES = 66002
CHANNELS = 2
BYTES_PER_SAMPLE = 3
FULL_SCALE = 8388608  # 2^23: 24-bit signed full scale
SEED = 20240611

PEAKS = (0.53, 0.44)
ROOT_SUM_OF_SQUARES = 5.3

# The convolver drops trailing samples below 1e-6 in magnitude; keep the last
# ones clearly above it (2e-6 is about 17 steps of 24-bit PCM).
TAIL_FLOOR = 2e-6
FLOORED_FINAL_SAMPLES = 64

PRE_DELAY_S = 0.007
EARLY_END_S = 0.085
EARLY_REFLECTIONS = 18
TAIL_ONSET_S = 0.012
TAIL_BUILD_UP_S = 0.035
FADE_OUT_S = 0.15
FADE_OUT_END_GAIN = 0.3

# (upper edge in Hz or None for the top band, reverberation time RT60 in s, gain)
TAIL_BANDS = (
    (280.0, 1.55, 0.55),
    (2400.0, 1.45, 1.0),
    (6500.0, 1.05, 0.7),
    (None, 0.6, 0.35),
)
# Share of the common noise source in each tail (the rest is per channel):
# an inter-channel correlation of about 0.6.
COMMON_SHARE = 0.8

HIGH_PASS_HZ = 140.0  # keeps the reverb from muddying the voice
LOW_PASS_HZ = 11000.0  # takes the fizz off the top, as a plate's damping would


class Biquad:
    """Second-order Butterworth section (bilinear transform, Direct Form I)."""

    def __init__(self, kind, cutoff_hz):
        w0 = 2.0 * math.pi * cutoff_hz / SAMPLE_RATE
        alpha = math.sin(w0) / (2.0 * math.sqrt(0.5))
        cos_w0 = math.cos(w0)
        a0 = 1.0 + alpha
        if kind == "low":
            b = ((1.0 - cos_w0) / 2.0, 1.0 - cos_w0, (1.0 - cos_w0) / 2.0)
        else:
            b = ((1.0 + cos_w0) / 2.0, -(1.0 + cos_w0), (1.0 + cos_w0) / 2.0)
        self.b = tuple(v / a0 for v in b)
        self.a = (-2.0 * cos_w0 / a0, (1.0 - alpha) / a0)

    def run(self, signal):
        b0, b1, b2 = self.b
        a1, a2 = self.a
        x1 = x2 = y1 = y2 = 0.0
        out = []
        append = out.append
        for x in signal:
            y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
            x2, x1 = x1, x
            y2, y1 = y1, y
            append(y)
        return out


def split_into_bands(signal):
    """Complementary split: each band is what the lower low-passes left over."""
    bands = []
    rest = signal
    for upper, _, _ in TAIL_BANDS:
        if upper is None:
            bands.append(rest)
            break
        low = Biquad("low", upper).run(rest)
        bands.append(low)
        rest = [r - l for r, l in zip(rest, low)]
    return bands


def decaying_tail(common_bands, own_bands):
    """Sums the bands, each with its own exponential decay (-60 dB after RT60)."""
    onset = int(TAIL_ONSET_S * SAMPLE_RATE)
    build_up = TAIL_BUILD_UP_S * SAMPLE_RATE
    side_share = math.sqrt(1.0 - COMMON_SHARE * COMMON_SHARE)
    tail = [0.0] * FRAMES
    for (_, rt60, gain), common, own in zip(TAIL_BANDS, common_bands, own_bands):
        decay_per_sample = math.exp(math.log(1e-3) / (rt60 * SAMPLE_RATE))
        envelope = gain
        for n in range(onset, FRAMES):
            rise = min(1.0, (n - onset) / build_up)
            tail[n] += envelope * rise * (COMMON_SHARE * common[n] + side_share * own[n])
            envelope *= decay_per_sample
    return tail


def early_reflections(rng, first_delay_s):
    """Sparse taps between the pre-delay and EARLY_END_S, falling off with distance."""
    signal = [0.0] * FRAMES
    times = [first_delay_s] + sorted(rng.uniform(first_delay_s + 0.002, EARLY_END_S)
                                     for _ in range(EARLY_REFLECTIONS - 1))
    smear = (0.2, 0.6, 0.2)  # each wall reflection a little soft rather than a click
    for index, t in enumerate(times):
        amplitude = (first_delay_s / t) ** 1.1
        if index > 0:
            amplitude *= rng.uniform(0.25, 0.6) * rng.choice((-1.0, 1.0))
        position = int(round(t * SAMPLE_RATE))
        for offset, weight in enumerate(smear):
            signal[position + offset] += amplitude * weight
    return signal


def level(signal):
    return max(abs(v) for v in signal), math.sqrt(sum(v * v for v in signal))


def fit_levels(early, tail, peak, root_sum_of_squares):
    """Scales early part and tail so the channel has the wanted peak and energy."""
    early_scale, tail_scale = 1.0, 0.0
    for _ in range(8):
        mixed = [early_scale * e + tail_scale * t for e, t in zip(early, tail)]
        current_peak, _ = level(mixed)
        early_scale *= peak / current_peak
        # Solve |early_scale * e + g * t|^2 = rss^2 for g >= 0.
        ee = sum(e * e for e in early) * early_scale * early_scale
        et = sum(e * t for e, t in zip(early, tail)) * early_scale
        tt = sum(t * t for t in tail)
        c = ee - root_sum_of_squares * root_sum_of_squares
        tail_scale = (-et + math.sqrt(et * et - tt * c)) / tt
    return [early_scale * e + tail_scale * t for e, t in zip(early, tail)]


def finish(signal):
    """Fades the last stretch and keeps the final samples above the trim threshold."""
    fade_length = int(FADE_OUT_S * SAMPLE_RATE)
    start = FRAMES - fade_length
    for i in range(fade_length):
        shape = 0.5 * (1.0 + math.cos(math.pi * i / fade_length))
        signal[start + i] *= FADE_OUT_END_GAIN + (1.0 - FADE_OUT_END_GAIN) * shape
    for n in range(FRAMES - FLOORED_FINAL_SAMPLES, FRAMES):
        if abs(signal[n]) < TAIL_FLOOR:
            signal[n] = math.copysign(TAIL_FLOOR, signal[n])
    return signal


def make_channels():
    rng = random.Random(SEED)
    common = [rng.gauss(0.0, 1.0) for _ in range(FRAMES)]
    common_bands = split_into_bands(common)
    channels = []
    for channel, first_delay in enumerate((PRE_DELAY_S, PRE_DELAY_S * 1.19)):
        own = [rng.gauss(0.0, 1.0) for _ in range(FRAMES)]
        tail = decaying_tail(common_bands, split_into_bands(own))
        early = early_reflections(rng, first_delay)
        tone = (Biquad("high", HIGH_PASS_HZ), Biquad("low", LOW_PASS_HZ))
        for section in tone:
            tail = section.run(tail)
            early = section.run(early)
        mixed = fit_levels(early, tail, PEAKS[channel], ROOT_SUM_OF_SQUARES)
        channels.append(finish(mixed))
    return channels


def to_pcm24(value):
    code = int(round(value * FULL_SCALE))
    code = max(-FULL_SCALE, min(FULL_SCALE - 1, code))
    return struct.pack("<i", code)[:3]


def wav_bytes(channels):
    frames = bytearray()
    for n in range(FRAMES):
        for channel in channels:
            frames += to_pcm24(channel[n])
    block_align = CHANNELS * BYTES_PER_SAMPLE
    fmt = struct.pack("<HHIIHH", 1, CHANNELS, SAMPLE_RATE, SAMPLE_RATE * block_align,
                      block_align, 8 * BYTES_PER_SAMPLE)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt \
        + b"data" + struct.pack("<I", len(frames)) + bytes(frames)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main():
    default_path = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                os.pardir, "assets", "ir", "VocalRoom.wav")
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("path", nargs="?", default=os.path.normpath(default_path))
    parser.add_argument("--check", action="store_true",
                        help="compare with the existing file instead of writing it")
    args = parser.parse_args()

    channels = make_channels()
    data = wav_bytes(channels)
    for index, channel in enumerate(channels):
        peak, rss = level(channel)
        print(f"channel {index}: peak {peak:.4f}, root sum of squares {rss:.4f}, "
              f"last sample {channel[-1]:.2e}")

    if args.check:
        with open(args.path, "rb") as existing:
            same = existing.read() == data
        print("identical" if same else "differs")
        return 0 if same else 1

    with open(args.path, "wb") as out:
        out.write(data)
    print(f"wrote {len(data)} bytes to {args.path}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
