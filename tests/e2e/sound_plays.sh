#!/usr/bin/env bash
# The real program against a private sound server, heard at the sink's monitor: a held key
# sounds at its pitch and falls silent after its release; once nothing sounds the program's
# stream is corked, holds nothing queued and asks the server for nothing; a note after that
# silence still sounds; a held organ chord never breaks up.
source "$(dirname "$0")/lib.sh"
start_pulse
start_x
start_marivel
recording="$E2E_DIR/sink.raw"
record_sink "$recording"
sleep 0.5

# B2, held a second.
hold q
sleep 1
let_go q

# The release, the reverb and the idle time pass: the stream goes quiet. The silence it had
# queued is dropped, or the next note would wait behind it.
wait_for 10 sound_stream_corked || fail "the stream still runs: $(pactl list sink-inputs)"
queued=$(pactl list sink-inputs | sed -n 's/.*Buffer Latency: \([0-9]*\) usec.*/\1/p')
[ "$queued" -lt 5000 ] || fail "the paused stream still holds $queued µs of sound"
sleep 2

# A note after the silence.
hold q
wait_for 2 sound_stream_running || fail "the stream stayed corked under a note"
sleep 0.5
let_go q
sleep 2

# The drawbar organ: its category, then its first instrument.
read -r _ height < <(window_size "$MARIVEL_WINDOW")
xdotool mousemove --window "$MARIVEL_WINDOW" 150 $((height - 400 + 262)) click 1
programs_end_with_organ() { grep ' program ' "$MARIVEL_NOTE_TRACE" | tail -n1 | grep -q ' program 17$'; }
wait_for 5 programs_end_with_organ || fail "the organ was not chosen: $(grep program "$MARIVEL_NOTE_TRACE")"
xdotool keydown --delay 0 q e t
sleep 3
xdotool keyup --delay 0 q e t
sleep 2
stop_recording

# One line per stretch of sound: start, end, fundamental, dropouts while held, peak.
mapfile -t stretch < <(python3 "$(dirname "$0")/sound_regions.py" "$recording" 1 0.5 3)
printf '%s\n' "${stretch[@]}" >&2
[ "${#stretch[@]}" -eq 3 ] || fail "expected 3 stretches of sound between silences, found ${#stretch[@]}"
read -r start1 end1 pitch1 _ peak1 <<<"${stretch[0]}"
read -r start2 _ pitch2 _ peak2 <<<"${stretch[1]}"
read -r _ _ _ gaps3 _ <<<"${stretch[2]}"
awk -v p="$pitch1" 'BEGIN { exit !(p > 121.5 && p < 125.5) }' || fail "the held q sounds at $pitch1 Hz, not B2's 123.5"
awk -v a="$peak1" 'BEGIN { exit !(a > 0.05) }' || fail "the held q is too quiet: peak $peak1"
# Silence follows the release and tail: only exact zeros until the next note.
awk -v s="$start1" -v e="$end1" 'BEGIN { exit !(e - s < 1 + 3) }' || fail "the first note sounds from $start1 s to $end1 s"
awk -v p="$pitch2" -v a="$peak2" 'BEGIN { exit !(p > 121.5 && p < 125.5 && a > 0.05) }' ||
  fail "the note after the silence sounds at $pitch2 Hz, peak $peak2"
awk -v s="$start2" -v e="$end1" 'BEGIN { exit !(s - e > 3) }' || fail "no long silence before the second note"
[ "$gaps3" -eq 0 ] || fail "the held organ chord broke up $gaps3 times"
