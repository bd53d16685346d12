#!/usr/bin/env bash
# A sound server that takes connections but never answers (stopped with SIGSTOP), against
# the real program under a private Xvfb: how long after the window shows the program takes
# to quit when Ctrl+Q comes one second after it, and, in a second start, how long the first
# key (pressed as the window shows) holds the window up before its note is sent. Each start
# faces a freshly started and stopped server. PulseAudio, or PipeWire with
# MARIVEL_SOUND_SERVER=pipewire.
#
#   bench/sound_hung_server.sh [build-dir (default build)] [runs (default 3)]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-3}
source "$here/xvfb.sh"
source "$here/../tests/e2e/lib_pulse.sh"
trap 'stop_pulse; cleanup' EXIT
export MARIVEL_NOTE_TRACE="$WORK/notes.trace"

ms() { date +%s%3N; }
hung_server() {
  stop_sound_server
  if [ "${MARIVEL_SOUND_SERVER:-pulseaudio}" = pipewire ]; then
    start_private_pipewire "$WORK/pulse"
  else
    start_private_pulse "$WORK/pulse"
  fi
  hang_sound_server
}
# Starts the program and waits for its window, given the keyboard; SHOWN is the milliseconds.
launch() {
  local t0
  t0=$(ms)
  "$build/marivel" 2>>"$WORK/marivel.log" &
  MARIVEL_PID=$!
  window=$(xdotool search --sync --onlyvisible --name '^Marivel 2$' | head -1)
  xdotool windowfocus --sync "$window"
  SHOWN=$(($(ms) - t0))
}
# Quits with Ctrl+Q; QUIT is the milliseconds until the process has ended.
quit() {
  local t0
  t0=$(ms)
  xdotool key ctrl+q
  wait "$MARIVEL_PID" || true
  MARIVEL_PID=""
  QUIT=$(($(ms) - t0))
}
notes() { grep -cs ' note .* 127$' "$MARIVEL_NOTE_TRACE" || true; }

for run in $(seq "$runs"); do
  hung_server
  launch
  sleep 1
  quit
  line="run $run: window $SHOWN ms, Ctrl+Q 1 s later: quit in $QUIT ms |"
  hung_server
  launch
  before=$(notes)
  t0=$(ms)
  xdotool keydown q
  until [ "$(notes)" -gt "$before" ]; do sleep 0.01; done
  key=$(($(ms) - t0))
  xdotool keyup q
  sleep 0.5
  quit
  echo "$line window $SHOWN ms, first key held it $key ms, quit later in $QUIT ms"
done
