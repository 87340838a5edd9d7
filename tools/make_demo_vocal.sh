#!/usr/bin/env bash
# Makes the built-in demo vocal (assets/demo/demo_vocal.flac): a few seconds of
# synthetic speech from espeak-ng, sung up a little with sox, mono 44.1 kHz.
# Reproducible: the same packages give the same file.
set -euo pipefail
out="${1:-$(dirname "$0")/../assets/demo/demo_vocal.flac}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

text="Hello, this is Ferolune. Power, focus and fat, a doubled voice, a little room, and echoes."
espeak-ng -v en-us+f3 -s 150 -p 55 -a 160 -w "$work/speech.wav" "$text"
# 44.1 kHz, gentle low cut, peak at -3 dBFS, short fades.
sox -D "$work/speech.wav" -r 44100 -b 16 "$work/vocal.wav" gain -6 highpass 80 norm -3 fade 0.02 0 0.1
sox "$work/vocal.wav" -C 8 "$out"
echo "$out: $(stat -c %s "$out") bytes, $(soxi -D "$out") s"
