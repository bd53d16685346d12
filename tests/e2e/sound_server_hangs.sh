#!/usr/bin/env bash
# The sound server takes the connection but never answers, as a hung one does (here one
# stopped with SIGSTOP): the window opens and answers the keys, silently, and the program
# quits at once, also while it is still waiting for the server. The bounds catch a hang
# (libpulse alone waits half a minute), not a slow start: the first key still waits for the
# SoundFont, as with any server. Runs against PulseAudio, and against PipeWire with
# MARIVEL_SOUND_SERVER=pipewire.
source "$(dirname "$0")/lib.sh"
start_pulse
start_x

struck() { notes_since_mark | grep -q ' 127$'; }
ended() { ! kill -0 "$MARIVEL_PID" 2>/dev/null; }
quit_within() {
  xdotool key ctrl+q
  wait_for "$1" ended || fail "the program did not quit within $1 s: $(cat "$E2E_DIR/marivel.log")"
  expect_exit_status 0
}

# Each run has a freshly hung server: the connections that a stopped one never takes fill
# its queue, and then it refuses the next at once.
hang_sound_server
# Quit a second after the window shows, while the program may still wait for the server.
start_marivel
sleep 1
quit_within 15

stop_sound_server
start_sound_server
hang_sound_server
start_marivel
mark_trace
hold q
wait_for 15 struck || fail "the first key held the window up: $(notes_since_mark)"
let_go q
# The next key looks for the server again, and the program quits while it waits for it.
sleep 1.2
hold e
sleep 0.3
let_go e
quit_within 5
