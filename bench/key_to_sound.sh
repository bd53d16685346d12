#!/usr/bin/env bash
# Key-to-sound: the real program under a private Xvfb and a private PulseAudio null sink,
# its window active; key_to_sound presses "q" through XTEST and times the first sample of
# the note at the sink's monitor. Once with the machine as it is, once with half its cores
# kept busy by shell loops. Then, with the machine as it is, five times the first press
# after the server restarted, the one that finds it again.
#
#   bench/key_to_sound.sh [build-dir (default build)] [presses (default 100)] [long silence s (default 20)]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
presses=${2:-100}
silence=${3:-20}
source "$here/xvfb.sh"
source "$here/pulse.sh"
BUSY=()
trap 'for pid in "${BUSY[@]}"; do kill "$pid" 2>/dev/null; done; stop_pulse; cleanup' EXIT

start_marivel "$build/marivel"

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
echo "-- as is"
"$build/bench/key_to_sound" "$presses" "$silence"
half=$(( $(nproc) / 2 ))
for _ in $(seq "$half"); do (while :; do :; done) & BUSY+=($!); done
echo "-- $half busy loops"
"$build/bench/key_to_sound" "$presses" "$silence"
for pid in "${BUSY[@]}"; do kill "$pid"; done
BUSY=()
echo "-- the first press after the server restarted (the program looks for it at most once a second)"
for _ in $(seq 5); do
  stop_sound_server
  start_private_pulse "$WORK/pulse" module-suspend-on-idle
  sleep 1.2
  # One press, after half a second of silence at the sink: the recording's timing settles.
  "$build/bench/key_to_sound" 0 0.5 q 0 | sed -n 's/^press after the long silence *//p;/no sound/p' || true
done
