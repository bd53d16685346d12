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
