#!/usr/bin/env bash
# Renders the demo through the processor and says where the output and the
# plug-in bundles are.
set -euo pipefail
build="${1:-build/release}"
preset="${2:-Female Super Spacial}"
out_dir="$(pwd)/out"
mkdir -p "$out_dir"

# No input file: the built-in demo vocal. The preset's make-up gain lifts its
# peaks above 0 dBFS, so the output is brought to -16 LUFS (a podcast level)
# with its true peak at most -1 dBTP: it plays without clipping. The vocal is
# mono and plays on both speakers, so it is measured as dual mono.
"$build/tools/render/ferolune-render" --preset "$preset" --float --loudness -16 --true-peak -1 --dual-mono \
    -o "$out_dir/ferolune-demo.wav"

artefacts="$build/Ferolune_artefacts/RelWithDebInfo"
echo
echo "Rendered the demo vocal through \"$preset\": $out_dir/ferolune-demo.wav"
echo "Plug-in bundles:"
echo "  VST3:       $(realpath "$artefacts/VST3/Ferolune.vst3")"
echo "  LV2:        $(realpath "$artefacts/LV2/Ferolune.lv2")"
echo "  Standalone: $(realpath "$artefacts/Standalone/Ferolune")"
echo "Install them for this user with: make install  (copies to ~/.vst3 and ~/.lv2)"
