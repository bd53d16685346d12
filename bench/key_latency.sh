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
start_marivel "$build/marivel"
"$build/bench/key_latency" "$MARIVEL_NOTE_TRACE" "$presses" q
