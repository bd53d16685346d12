#!/usr/bin/env bash
# Installs what Marivel needs, builds it, and starts it. Arguments are build settings for
# CMake, e.g. -DMARIVEL_DISTRIBUTION=appstore for the store build; the build folder keeps them.
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  cmake g++ pkg-config
  qt6-base-dev qt6-qpa-plugins libgl-dev libxkbcommon-dev libxcb-cursor0
  libfluidsynth-dev libasound2-dev libpulse-dev fluid-soundfont-gm
  libpugixml-dev libexpat1-dev libx11-dev libxi-dev fonts-dejavu-core
  xdg-utils  # the links of the help and review windows open through xdg-open
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=(); [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARIVEL_TESTS=OFF -DMARIVEL_BENCH=OFF "$@"
cmake --build build -j "$(nproc)" --target marivel
exec build/marivel
