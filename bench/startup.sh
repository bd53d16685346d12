#!/usr/bin/env bash
# Start-up of the real program under a private Xvfb and a private PulseAudio: the median over
# the runs of the time from exec to the mapped window "Marivel 2"; of the time from exec
# until a key held down from the moment the window maps can be heard (the program's stream
# on the sound server plays); and the peak resident memory when the window maps and 2 s
# after. One unmeasured run first warms the disk cache. The probe ends each run with
# SIGTERM, which skips the save at quit: every run starts without a settings file, as a
# first launch does.
#
#   bench/startup.sh [build-dir (default build)] [runs (default 15)]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-15}
source "$here/xvfb.sh"
source "$here/pulse.sh"
trap 'stop_pulse; cleanup' EXIT

probe=("$build/bench/startup_probe" --key q "Marivel 2" 2000 "$build/marivel")
"${probe[@]}" >/dev/null 2>&1
for _ in $(seq "$runs"); do
  "${probe[@]}" 2>/dev/null >>"$WORK/runs"
done

median() { sort -n | awk '{v[NR]=$1} END {print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }
field() { sed -n "s/.*$1=\([-0-9.]*\).*/\1/p" "$WORK/runs"; }
range() { echo "median $(field "$1" | median), min $(field "$1" | sort -n | head -1), max $(field "$1" | sort -n | tail -1)"; }
echo "runs: $(wc -l <"$WORK/runs"), load average $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
echo "exec to mapped window, ms: $(range mapped_ms)"
echo "exec to the first note heard (q held from the map on), ms: $(range first_note_ms)"
echo "peak resident memory when mapped, MB: median $(field peak_rss_at_map_kb | median | awk '{printf "%.1f", $1/1024}')"
echo "peak resident memory after 2 s, MB: median $(field peak_rss_kb | median | awk '{printf "%.1f", $1/1024}')," \
     "max $(field peak_rss_kb | sort -n | tail -1 | awk '{printf "%.1f", $1/1024}')"
