#!/usr/bin/env bash
# Idle cost with a live sound server: the real program under a private Xvfb and a private
# PulseAudio null sink. A note is played, then nothing; after the given quiet time the CPU
# of our process and of the sound server is measured from /proc/<pid>/stat, with the window
# active and then inactive (another window has the focus). Also shows whether the program's
# stream is corked.
#
#   bench/sound_idle_cost.sh [build-dir (default build)] [seconds measured (default 10)] [quiet s before (default 10)]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
seconds=${2:-10}
quiet=${3:-10}
source "$here/xvfb.sh"
source "$here/pulse.sh"
OTHER_PID=""
trap '[ -n "$OTHER_PID" ] && kill "$OTHER_PID"; stop_pulse; cleanup' EXIT

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
measure() {
  local ours0 server0 t0 ours1 server1 t1
  ours0=$(cpu_ticks "$MARIVEL_PID"); server0=$(cpu_ticks "$PULSE_PID"); t0=$(date +%s.%N)
  sleep "$seconds"
  ours1=$(cpu_ticks "$MARIVEL_PID"); server1=$(cpu_ticks "$PULSE_PID"); t1=$(date +%s.%N)
  awk -v w="$1" -v a="$ours0" -v b="$ours1" -v c="$server0" -v d="$server1" -v t0="$t0" -v t1="$t1" -v hz="$hz" 'BEGIN {
    printf "%-16s over %.1f s: marivel %.2f %% of a core, pulseaudio %.2f %%\n", w, t1 - t0,
           (b - a) / hz / (t1 - t0) * 100, (d - c) / hz / (t1 - t0) * 100 }'
  echo "                 stream: $(pactl list sink-inputs | grep -o 'Corked: [a-z]*' || echo none)"
}

start_marivel "$build/marivel"
xdotool keydown q; sleep 0.5; xdotool keyup q
sleep "$quiet"
measure "window active"
# Another client's window takes the focus: ours is inactive and stops its poll.
xmessage -geometry +1200+600 "other window" 2>/dev/null & OTHER_PID=$!
other=$(xdotool search --sync --name '^xmessage$' | head -1)
xdotool windowfocus --sync "$other"
sleep 1
measure "window inactive"
