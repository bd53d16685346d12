#!/usr/bin/env bash
# The sound server restarts while the program sits idle, as a desktop's does after a device
# change, an update or a crash: the program says so in one line and runs on, and the next
# key sounds through the server that is back, within a second or two. Runs against
# PulseAudio, and against PipeWire with MARIVEL_SOUND_SERVER=pipewire.
source "$(dirname "$0")/lib.sh"
start_pulse
start_x
start_marivel
hold q
sleep 0.3
let_go q
wait_for 10 sound_stream_corked || fail "the stream never paused: $(pactl list sink-inputs)"

stop_sound_server
sleep 0.5
start_sound_server
recording="$E2E_DIR/sink.raw"
record_sink "$recording"

play_until_heard q
sleep 0.5
stop_recording
kill -0 "$MARIVEL_PID" || fail "marivel ended: $(cat "$E2E_DIR/marivel.log")"
[ "$(said)" = "marivel: the sound server went away; playing silently until it answers again." ] ||
  fail "the program said: $(said)"
expect_one_note "$recording" 121.5 125.5 "B2 (123.5 Hz)"
