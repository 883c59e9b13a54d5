#!/usr/bin/env bash
# Installs from Debian's archive whatever Kestrova needs to build, run and test
# and is not on this machine yet. It does nothing when everything is there.
set -euo pipefail

packages=(
  # build
  cmake ninja-build pkg-config
  qt6-base-dev libfluidsynth-dev libsdl2-dev
  # sound: the synthesizer's General MIDI instruments and an audio server
  fluid-soundfont-gm fluidsynth pulseaudio pulseaudio-utils
  # tests: unit and window tests, the fuzzer, the real window under X
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  xvfb xdotool x11-utils sox imagemagick python3
  # Japanese text in the window and its messages
  fonts-noto-cjk
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
