#!/usr/bin/env bash
# The sound server dies while a key is held and comes back: the program runs on, the held
# note is over (it never sounds again, though its key is still down), and the next key
# sounds through the server that is back.
source "$(dirname "$0")/lib.sh"
start_pulse
start_x
start_marivel
hold q
wait_for 5 sound_stream_running || fail "the held q did not start the stream"
sleep 0.5

stop_sound_server
sleep 0.5
kill -0 "$MARIVEL_PID" || fail "marivel ended with the server: $(cat "$E2E_DIR/marivel.log")"
start_sound_server
recording="$E2E_DIR/sink.raw"
record_sink "$recording"

# D3 while q is still down; then q stays down through D3's tail and well beyond.
play_until_heard e
sleep 5
let_go q
sleep 0.5
stop_recording
kill -0 "$MARIVEL_PID" || fail "marivel ended: $(cat "$E2E_DIR/marivel.log")"
[ "$(said | wc -l)" -eq 1 ] || fail "expected one line on the server's going, got: $(cat "$E2E_DIR/marivel.log")"
expect_one_note "$recording" 144.5 149 "D3 (146.8 Hz)"
# D3 held half a second, and its tail: not the five seconds more that q was held.
awk -v s="$STRETCH_START" -v e="$STRETCH_END" 'BEGIN { exit !(e - s < 4) }' ||
  fail "sound from $STRETCH_START s to $STRETCH_END s: the held note came back"
