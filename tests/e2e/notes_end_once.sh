#!/usr/bin/env bash
# A note sounds as long as anything holds it (its key, the pedal, the mouse on its on-screen
# key) and ends once, when the last of them lets go, whatever order they let go in: the
# pedal changed under a held key, the pointer crossing the on-screen key of a held note, a
# chord and the pedal let go at the same instant. Real keys and pointer under Xvfb, read in
# the note trace and on the screen.
source "$(dirname "$0")/lib.sh"
start_x
start_marivel

read -r _ height < <(window_size "$MARIVEL_WINDOW")
top=$((height - 400))  # the content under the menu bar

# The steps of the table.
# The pointer over the lower, white-only part of a white key; $1 its white keys from A0.
point_at_key() { xdotool mousemove --window "$MARIVEL_WINDOW" $(($1 * 20 + 10)) $((top + 120)); sleep 0.1; }
point_off() { xdotool mousemove --window "$MARIVEL_WINDOW" 50 $((top + 250)); sleep 0.1; }
click_pedal() { xdotool mousemove --window "$MARIVEL_WINDOW" 830 $((top + 221)) click 1; sleep 0.1; }
# Keys pressed and let go in one XTEST request.
batch() { "$MARIVEL_XTEST_BATCH" "$@"; }
# The notes so far are exactly these, and nothing more comes.
heard() {
  sleep 0.3
  expect_notes "$@"
}
# B2 (note 47, the fifteenth white key) is shown sounding, or at rest.
b2_shows() { expect_colour 310 $((top + 120)) "$1" "B2 $2"; }

# name | steps
cases=(
  "the space bar lifted under a held key: the key's note sounds on until the key comes up|
   hold space; hold q; let_go space; heard 'note 47 127';
   let_go q; heard 'note 47 127' 'note 47 0'"
  "the pedal button clicked out under a held key, the same|
   click_pedal; hold q; click_pedal; point_off; heard 'note 47 127';
   let_go q; heard 'note 47 127' 'note 47 0'"
  "a key let go under the pedal still sounds until the pedal lifts|
   hold space; hold q; let_go q; heard 'note 47 127';
   let_go space; heard 'note 47 127' 'note 47 0'"
  "the pointer crossing the key of a held note: the note sounds on and its key shows it|
   hold q; point_at_key 15; point_off; point_at_key 23; point_off; heard 'note 47 127'; b2_shows 66CCFF 'sounding';
   let_go q; heard 'note 47 127' 'note 47 0'; b2_shows FFFFFF 'at rest'"
  "a chord and the pedal let go together, the pedal first|
   batch keydown space keydown q keydown w keydown e; heard 'note 47 127' 'note 48 127' 'note 50 127';
   batch keyup space keyup q keyup w keyup e;
   heard 'note 47 127' 'note 48 127' 'note 50 127' 'note 47 0' 'note 48 0' 'note 50 0'"
  "a chord and the pedal let go together, the pedal last|
   batch keydown space keydown q keydown w keydown e; heard 'note 47 127' 'note 48 127' 'note 50 127';
   batch keyup q keyup w keyup e keyup space;
   heard 'note 47 127' 'note 48 127' 'note 50 127' 'note 47 0' 'note 48 0' 'note 50 0'"
)

for row in "${cases[@]}"; do
  name=${row%%|*}
  echo "case: $name"
  mark_trace
  eval "${row#*|}"
done
