#!/usr/bin/env bash
# The instrument lists under the real X server: a click on an instrument or a category sets
# the note player's instrument, and typing on the computer keyboard while the instrument
# list has the focus plays notes and never changes the instrument.
source "$(dirname "$0")/lib.sh"
start_x
start_marivel

read -r _ height < <(window_size "$MARIVEL_WINDOW")
content_top=$((height - 400))

# The program lines of the trace written since the last mark, without their time stamps.
programs_since_mark() {
  [ -f "$MARIVEL_NOTE_TRACE" ] || return 0
  tail -n +$((TRACE_MARK + 1)) "$MARIVEL_NOTE_TRACE" | cut -d' ' -f2- | grep '^program ' || true
}
programs_are() {
  [ "$(programs_since_mark)" = "$1" ]
}
expect_programs() {
  local expected
  expected=$(printf '%s\n' "$@")
  wait_for 5 programs_are "$expected" ||
    fail "program changes were:
$(programs_since_mark)
expected:
$expected"
}
click_at() { xdotool mousemove --window "$MARIVEL_WINDOW" "$1" $((content_top + $2)) click 1; }

# The second row of the instrument list (top 201, rows of a 20 px font): "Bright Acoustic Piano".
mark_trace
click_at 450 240
expect_programs "program 2"

# "Guitar ", the fourth category under the heading of the category list: its last
# instrument, then its first.
mark_trace
click_at 150 282
expect_programs "program 32" "program 25"

# The instrument list has the focus again; letters, arrows and the space bar only play.
click_at 450 240
mark_trace
xdotool type --delay 20 "qwerty asdf"
xdotool key --delay 20 Down Down Up End Home Page_Down
q_played() { notes_since_mark | grep -qx "note 47 0"; }
wait_for 5 q_played || fail "typing played no notes: $(notes_since_mark)"
sleep 0.2
[ -z "$(programs_since_mark)" ] || fail "typing changed the instrument: $(programs_since_mark)"
