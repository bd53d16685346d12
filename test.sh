#!/usr/bin/env bash
# Installs what the build and the tests need, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  cmake g++ pkg-config googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-qpa-plugins libgl-dev libxkbcommon-dev libxcb-cursor0
  libfluidsynth-dev libasound2-dev fluid-soundfont-gm timgm6mb-soundfont
  libpugixml-dev libexpat1-dev libx11-dev libxi-dev libxtst-dev libpulse-dev fonts-dejavu-core
  pulseaudio pulseaudio-utils
  pipewire pipewire-pulse wireplumber dbus-daemon
  xvfb xauth xdotool x11-utils x11-xserver-utils imagemagick xtrace openbox
  clang libclang-rt-14-dev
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

jobs=$(nproc)
# Each build is told all of its settings: CMake keeps the last ones it was given, and ./run.sh
# configures build/ without tests or benchmarks, perhaps as the store edition.
# The store edition's launch count and review links are tested end to end on a program of its own.
cmake -S . -B build-store -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARIVEL_DISTRIBUTION=appstore \
  -DMARIVEL_BUILD_MODE=production -DMARIVEL_TESTS=OFF -DMARIVEL_BENCH=OFF -DMARIVEL_FUZZ=OFF
cmake --build build-store -j "$jobs" --target marivel

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARIVEL_DISTRIBUTION=direct \
  -DMARIVEL_BUILD_MODE=production -DMARIVEL_TESTS=ON -DMARIVEL_BENCH=ON -DMARIVEL_FUZZ=OFF \
  -DMARIVEL_STORE_BINARY="$PWD/build-store/marivel"
cmake --build build -j "$jobs"

# The fuzz target is built with clang and run for a few seconds over its corpus, so it keeps building.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DMARIVEL_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz -j "$jobs"

ctest --test-dir build --output-on-failure --no-tests=error -j "$jobs"
ctest --test-dir build-fuzz --output-on-failure --no-tests=error
