#!/usr/bin/env bash
# Copies the built VST3 and LV2 bundles into the current user's plug-in folders.
set -euo pipefail
build="${1:-build/release}"
artefacts="$build/Ferolune_artefacts/RelWithDebInfo"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Ferolune.vst3" "$HOME/.lv2/Ferolune.lv2"
cp -r "$artefacts/VST3/Ferolune.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/Ferolune.lv2" "$HOME/.lv2/"
echo "Installed $HOME/.vst3/Ferolune.vst3 and $HOME/.lv2/Ferolune.lv2"
