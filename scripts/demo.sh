#!/usr/bin/env bash
# Renders the demo through the processor and says where the output and the
# plug-in bundles are.
set -euo pipefail
build="${1:-build/release}"
preset="${2:-Female Super Spacial}"
out_dir="$(pwd)/out"
mkdir -p "$out_dir"

# No input file: the built-in demo vocal. Float output: the preset peaks above
# 0 dBFS (its make-up gain), which 24-bit PCM would cut off.
"$build/tools/render/ferolune-render" --preset "$preset" --float -o "$out_dir/ferolune-demo.wav"

artefacts="$build/Ferolune_artefacts/RelWithDebInfo"
echo
echo "Rendered the demo vocal through \"$preset\": $out_dir/ferolune-demo.wav"
echo "Plug-in bundles:"
echo "  VST3:       $(realpath "$artefacts/VST3/Ferolune.vst3")"
echo "  LV2:        $(realpath "$artefacts/LV2/Ferolune.lv2")"
echo "  Standalone: $(realpath "$artefacts/Standalone/Ferolune")"
echo "Install them for this user with: make install  (copies to ~/.vst3 and ~/.lv2)"
