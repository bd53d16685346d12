#!/usr/bin/env bash
# Dropouts of the note player's stream: a drawbar-organ chord held through a private
# PulseAudio null sink at several stream latencies, its monitor recorded; counts runs of
# 32 or more exact-zero samples inside the held chord. Once with the machine as it is, once
# with half its cores kept busy by shell loops.
#
#   bench/sound_dropouts.sh [build-dir (default build)] [seconds held (default 10)] [latencies ms (default "5 10 15 20 30")]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
seconds=${2:-10}
latencies=${3:-5 10 15 20 30}
WORK=$(mktemp -d)
source "$here/pulse.sh"
BUSY=()
cleanup() {
  for pid in "${BUSY[@]}"; do kill "$pid" 2>/dev/null; done
  stop_pulse
  rm -rf "$WORK"
}
trap cleanup EXIT

measure() {
  for latency in $latencies; do
    record_sink "$WORK/sink.raw"
    sleep 0.3
    "$build/bench/sound_dropouts" "$latency" "$seconds"
    stop_recording
    gaps=$(python3 "$here/../tests/e2e/sound_regions.py" "$WORK/sink.raw" "$seconds" | head -n1 | cut -d' ' -f4)
    printf '%-26s latency %3s ms: %s dropouts in %s s\n' "$1" "$latency" "${gaps:-no sound}" "$seconds"
  done
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
measure "as is"
half=$(( $(nproc) / 2 ))
for _ in $(seq "$half"); do (while :; do :; done) & BUSY+=($!); done
measure "$half busy loops"
