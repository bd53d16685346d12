#!/usr/bin/env bash
# Key-down to note while instruments are chosen: the real program with the system's
# SoundFont under a private Xvfb and a private PulseAudio; key_latency presses "q" and reads
# the note trace, first with the mouse at rest, then with a click 0 to 10 ms before each
# press: on one of the instrument list's first eight rows (one instrument chosen), then on
# one of the category list's first nine rows (two chosen, the category's last and then its
# first, and the instrument list scrolled to them). Ends with the program's resident memory
# then, at its peak, and at rest a few seconds later.
#
#   bench/instrument_clicks.sh [build-dir (default build)] [presses per run (default 300)]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
presses=${2:-300}
source "$here/xvfb.sh"
source "$here/pulse.sh"
trap 'stop_pulse; cleanup' EXIT

export MARIVEL_NOTE_TRACE="$WORK/notes"
: >"$MARIVEL_NOTE_TRACE"
start_marivel "$build/marivel"

# The rows on the screen, below the menu bar: the instrument list's 24.5 pixels apart, the
# category list's 17.5.
eval "$(xdotool getwindowgeometry --shell "$window")"
top=$((Y + HEIGHT - 400))
instruments=() categories=()
for row in $(seq 0 7); do instruments+=("$((X + 450)),$((top + 213 + row * 49 / 2))"); done
for row in $(seq 0 8); do categories+=("$((X + 150)),$((top + 230 + row * 35 / 2))"); done
programs() { grep -c ' program ' "$MARIVEL_NOTE_TRACE" || true; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
echo "-- mouse at rest"
"$build/bench/key_latency" "$MARIVEL_NOTE_TRACE" "$presses" q
for list in instruments categories; do
  before=$(programs)
  echo "-- a row of the $list list clicked before each press"
  rows="$list[@]"
  "$build/bench/key_latency" "$MARIVEL_NOTE_TRACE" "$presses" q "${!rows}"
  echo "instruments chosen: $(($(programs) - before))"
done
memory() { awk -v k="$1:" '$1 == k { printf "%.1f", $2 / 1024 }' "/proc/$MARIVEL_PID/status"; }
echo "program's resident memory, MB: now $(memory VmRSS), peak $(memory VmHWM)"
# An instrument is let go once its notes have died away, and the heaps are handed back 2 s
# after the last: at rest only some seconds after the last click.
last=0
for wait in 4 10 20; do
  sleep $((wait - last))
  last=$wait
  echo "program's resident memory $wait s later, MB: $(memory VmRSS)"
done
