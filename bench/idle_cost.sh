#!/usr/bin/env bash
# Idle cost of the key poll: the real program under a private Xvfb, its window active and
# no key down.
#  1. CPU seconds per minute of our process and of the X server, from /proc/<pid>/stat
#     over the measuring time.
#  2. X round trips per poll tick: the program runs again behind xtrace, which logs every
#     request and reply; over a few seconds we count the requests, the replies (each one a
#     round trip) and the QueryKeymap requests, and the ticks from the timer's period.
#     Where the server sends raw key events (XInput 2.2), a tick asks for the key map only
#     after a key event, so with no key down none should be counted.
#  Between the two: CPU and wake-ups of our process while keys are typed in another window.
#
#   bench/idle_cost.sh [build-dir (default build)] [seconds (default 60)]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
seconds=${2:-60}
source "$here/xvfb.sh"

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)

start_marivel "$build/marivel"
ours0=$(cpu_ticks "$MARIVEL_PID"); server0=$(cpu_ticks "$XVFB_PID"); t0=$(date +%s.%N)
sleep "$seconds"
ours1=$(cpu_ticks "$MARIVEL_PID"); server1=$(cpu_ticks "$XVFB_PID"); t1=$(date +%s.%N)
awk -v a="$ours0" -v b="$ours1" -v c="$server0" -v d="$server1" -v t0="$t0" -v t1="$t1" -v hz="$hz" 'BEGIN {
  m = (t1 - t0) / 60
  printf "measured %.1f s idle\n", t1 - t0
  printf "CPU seconds per minute: marivel %.2f (%.1f %% of a core), Xvfb %.2f (%.1f %%)\n",
         (b - a) / hz / m, (b - a) / hz / (t1 - t0) * 100, (d - c) / hz / m, (d - c) / hz / (t1 - t0) * 100
}'

# 3. Typing in another program: with the keyboard elsewhere the program should hear nothing,
#    so neither its CPU nor its wake-ups may grow with what is typed there.
xmessage -name other "another program" >/dev/null 2>&1 &
OTHER_PID=$!
other=$(xdotool search --sync --onlyvisible --classname '^other$' | head -1)
xdotool windowfocus --sync "$other"
sleep 1
# Each wake-up of any of its threads: the event reader's and the poll's among them.
wakeups() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches:/ {n += $2} END {print n}'; }
typed=300
ours0=$(cpu_ticks "$MARIVEL_PID"); wakeups0=$(wakeups "$MARIVEL_PID"); t0=$(date +%s.%N)
for _ in $(seq $((typed / 15))); do xdotool type --delay 10 'hunter2 secret '; done
ours1=$(cpu_ticks "$MARIVEL_PID"); wakeups1=$(wakeups "$MARIVEL_PID"); t1=$(date +%s.%N)
awk -v a="$ours0" -v b="$ours1" -v w0="$wakeups0" -v w1="$wakeups1" -v t0="$t0" -v t1="$t1" -v hz="$hz" -v n="$typed" 'BEGIN {
  printf "typing %d keys in another window over %.1f s: marivel %.1f %% of a core, %d wake-ups\n",
         n, t1 - t0, (b - a) / hz / (t1 - t0) * 100, w1 - w0
}'
kill "$OTHER_PID"
kill "$MARIVEL_PID"; wait "$MARIVEL_PID" 2>/dev/null || true
MARIVEL_PID=

if ! command -v xtrace >/dev/null; then
  echo "round trips per tick: not measured (install the package xtrace)"
  exit 0
fi
source "$here/../tests/e2e/lib_xtrace.sh"
trap 'cleanup; release_xtrace_display' EXIT
claim_xtrace_display
log="$WORK/xtrace.log"
# Shared memory segments travel as file descriptors, which xtrace does not pass on.
QT_XCB_NO_MITSHM=1 start_marivel xtrace -n -d "$DISPLAY" -D ":$XTRACE_DISPLAY" -o "$log" -- "$build/marivel"
window_seconds=10
from=$(stat -c %s "$log"); sleep "$window_seconds"; to=$(stat -c %s "$log")
tail -c +"$((from + 1))" "$log" | head -c "$((to - from))" >"$WORK/window.log"
awk -v s="$window_seconds" '
  / Request\([0-9]+\): / { requests++ }
  / Request\([0-9]+\): QueryKeymap/ { keymaps++ }
  /:>:.*Reply to / { replies++ }
  END {
    ticks = s / 0.005  # the poll is a 5 ms precise QTimer
    printf "over %d s: %d requests, %d replies (round trips), %d QueryKeymap\n", s, requests, replies, keymaps
    printf "per tick (%.0f ticks of 5 ms): %.2f requests, %.2f round trips, %.2f QueryKeymap\n",
           ticks, requests / ticks, replies / ticks, keymaps / ticks
    if (keymaps) printf "per QueryKeymap: %.2f requests, %.2f round trips\n", requests / keymaps, replies / keymaps
  }' "$WORK/window.log"
grep -o ' Request([0-9]*): [A-Za-z]*' "$WORK/window.log" | sort | uniq -c | sort -rn | head -5
