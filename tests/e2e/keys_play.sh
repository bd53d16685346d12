#!/usr/bin/env bash
# Keys held on the real keyboard (XTEST) play through the key poll of the real program, read
# from the X server by key position: a single key, a chord, and the space bar as the pedal.
source "$(dirname "$0")/lib.sh"
start_x
start_marivel

# Held over many ticks and through the server's auto-repeat: one start, one end.
mark_trace
hold q
sleep 0.3
let_go q
expect_notes "note 47 127" "note 47 0"

# A chord: every key starts once and ends once.
mark_trace
xdotool keydown --delay 0 q e slash
sleep 0.3
xdotool keyup --delay 0 q e slash
expect_notes --any-order "note 47 127" "note 50 127" "note 83 127" "note 47 0" "note 50 0" "note 83 0"

# Under the space bar the key's release sends nothing; the pedal's release ends the note.
mark_trace
hold space
sleep 0.2
hold w
sleep 0.2
let_go w
sleep 0.2
[ -z "$(notes_since_mark | grep -v '^note 48 127$')" ] || fail "a note ended under the pedal: $(notes_since_mark)"
let_go space
expect_notes "note 48 127" "note 48 0"

# Every key position: each of the 45 keys of the key table, pressed by the X keycode that
# the server's own (US) keymap gives its character, plays just the note the table gives it
# in each range, or nothing; the space bar's keycode holds the notes. The table is the tests'
# own (tests/support/key_table.h), not the program's.
declare -A keysym=(['-']=minus ['=']=equal ['[']=bracketleft [']']=bracketright [',']=comma
  ['.']=period [';']=semicolon ['/']=slash ["'"]=apostrophe)
keymap=$(xmodmap -pke)
keycode_of() {
  awk -v sym="${keysym[$1]:-$1}" '$4 == sym && !found { print $2; found = 1 }' <<<"$keymap"
}
mapfile -t table < <(grep -oE '\{"[^ ]+", [0-9]+, [0-9]+, [0-9]+, [0-9]+\}' "$(dirname "$0")/../support/key_table.h" |
  sed -E 's/^\{"(.+)", [0-9]+, ([0-9]+), ([0-9]+), ([0-9]+)\}$/\1 \2 \3 \4/')
((${#table[@]} == 45)) || fail "the key table has ${#table[@]} rows"
space=$(keycode_of space)
read -r width height < <(window_size "$MARIVEL_WINDOW")
strip_middle=$((height - 400 + 139 + 25))
column=1
for range in "100 Low" "520 Mid" "900 High"; do
  read -r x name <<<"$range"
  column=$((column + 1))
  xdotool mousemove --window "$MARIVEL_WINDOW" "$x" "$strip_middle" click 1
  sleep 0.3
  mark_trace
  presses=()
  expected=()
  for row in "${table[@]}"; do
    read -r -a cells <<<"$row"
    code=$(keycode_of "${cells[0]}")
    [ -n "$code" ] || fail "no keycode for '${cells[0]}'"
    presses+=(keydown "$code" sleep 0.03 keyup "$code" sleep 0.03)
    note=${cells[column - 1]}
    ((note == 0)) || expected+=("note $note 127" "note $note 0")
  done
  xdotool "${presses[@]}"
  expect_notes "${expected[@]}"

  # Under the space bar, q's note ends only when the bar comes up.
  q_note=$(printf '%s\n' "${table[@]}" | awk -v column="$column" '$1 == "q" { print $column }')
  mark_trace
  xdotool keydown "$space" sleep 0.1 keydown "$(keycode_of q)" sleep 0.1 keyup "$(keycode_of q)" sleep 0.3
  expect_notes "note $q_note 127"
  xdotool keyup "$space"
  expect_notes "note $q_note 127" "note $q_note 0"
done
