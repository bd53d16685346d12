#!/usr/bin/env bash
# Key-down to note latency of the real program under a private Xvfb: key_latency presses
# "q" through XTEST and reads the note trace.
#
#   bench/key_latency.sh [build-dir (default build)] [presses (default 300)]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
presses=${2:-300}
source "$here/xvfb.sh"

export MARIVEL_NOTE_TRACE="$WORK/notes"
: >"$MARIVEL_NOTE_TRACE"
"$build/marivel" 2>"$WORK/marivel.log" &
MARIVEL_PID=$!
window=$(xdotool search --sync --name '^Marivel 2$' | head -1)
xdotool windowfocus --sync "$window"
sleep 2  # the SoundFont loads meanwhile
"$build/bench/key_latency" "$MARIVEL_NOTE_TRACE" "$presses" q
