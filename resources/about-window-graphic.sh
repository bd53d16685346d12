#!/usr/bin/env bash
# Draws the about window's picture, about-window-graphic (a 160 x 160 PNG, no extension):
# an octave of piano keys on the program's dark blue, over the orange bar of the range strip.
# Run it again after changing it and commit the picture with it.
set -euo pipefail
cd "$(dirname "$0")"

draw=(-fill '#233A6B' -draw 'roundrectangle 6,6 153,153 26,26')
# Seven white keys, 17 pixels wide with a 1-pixel gap, then the black keys between them.
for i in 0 1 2 3 4 5 6; do
  x=$((20 + i * 17))
  draw+=(-fill white -draw "roundrectangle $x,36 $((x + 15)),118 3,3")
done
for i in 0 1 3 4 5; do
  x=$((20 + (i + 1) * 17 - 6))
  draw+=(-fill '#111111' -draw "rectangle $x,36 $((x + 10)),86")
done
draw+=(-fill '#F39C12' -draw 'rectangle 20,127 138,133')

convert -size 160x160 xc:none "${draw[@]}" \
  -depth 8 -define png:exclude-chunks=date,time -strip png:about-window-graphic
