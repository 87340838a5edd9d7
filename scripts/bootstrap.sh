#!/usr/bin/env bash
# Installs the Debian packages that building and testing Ferolune need, only
# those that are missing, without questions. Safe to run again.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache git
    # lv2-dev's lv2_validate runs sordi's sord_validate: tests/lv2
    juce-modules-source lv2-dev sordi
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev libcurl4-gnutls-dev
    libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev libgl-dev
    libzita-convolver-dev libfftw3-dev
    # the renderer's loudness meter; GNU parallel for its multi-machine recipe test
    libebur128-dev parallel
    xvfb xdotool x11-apps imagemagick
    sox espeak-ng fonts-dejavu-core
    # clang with libFuzzer and llvm-symbolizer: the fuzz tree (make test-fuzz)
    clang libclang-rt-dev llvm
    # Ardour 7 driven headless by ardour7-lua, checked by python3: tests/ardour
    ardour python3
    # the documentation's plots (make docs, and their pipeline test)
    python3-matplotlib
    # peer true-peak limiters (LV2) hosted beside the plug-in: make bench-peers
    x42-plugins lsp-plugins-lv2
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "bootstrap: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# No recommends: JUCE's module package would otherwise pull in a whole desktop.
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
