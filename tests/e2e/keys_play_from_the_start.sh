#!/usr/bin/env bash
# A player who starts at once: q tapped (30 ms down) every 100 ms from the moment the window
# appears, with the system's SoundFont still loading. The window hears every tap, each one
# reaches the note player, and the taps are heard at the sink. While the font loads, a tap
# waits for it and sounds then; nothing holds the window up meanwhile.
source "$(dirname "$0")/lib.sh"
start_pulse
start_x
recording="$E2E_DIR/sink.raw"
record_sink "$recording"

"$MARIVEL" >"$E2E_DIR/marivel.log" 2>&1 &
MARIVEL_PID=$!
# Looked for without pause: xdotool's own --sync looks twice a second.
deadline=$((SECONDS + 20))
until MARIVEL_WINDOW=$(xdotool search --onlyvisible --name '^Marivel 2$' 2>/dev/null | head -n1) &&
  [ -n "$MARIVEL_WINDOW" ]; do
  ((SECONDS < deadline)) || fail "no window 'Marivel 2': $(cat "$E2E_DIR/marivel.log")"
done
focus_window "$MARIVEL_WINDOW"
taps=()
for _ in $(seq 30); do taps+=(keydown q sleep 0.03 keyup q sleep 0.07); done
xdotool "${taps[@]}"
sleep 1.5
stop_recording

expected=()
for _ in $(seq 30); do expected+=("note 47 127" "note 47 0"); done
expect_notes "${expected[@]}"
said | grep . && fail "the program complained: $(said)"
# One stretch of B2, from about the first taps to the last one's release.
expect_one_note "$recording" 121.5 125.5 "B2 (123.5 Hz)"
awk -v s="$STRETCH_START" -v e="$STRETCH_END" 'BEGIN { exit !(e - s > 2.5) }' ||
  fail "the taps sound only from $STRETCH_START s to $STRETCH_END s"
