#!/usr/bin/env bash
# The program starts before the sound server, as one started with the session may: it says
# so in one line, and once the server is up the next key sounds through it.
source "$(dirname "$0")/lib.sh"
if [ -e /dev/snd ]; then
  echo "a sound card is present: the program may play to it straight away; nothing to test" >&2
  exit "$E2E_SKIPPED"
fi
trap 'stop_pulse; e2e_cleanup' EXIT
private_sound_server_env "$E2E_DIR/pulse"  # where the server will be, not yet there
start_x
start_marivel
one_line_said() { [ "$(said | wc -l)" -eq 1 ]; }
wait_for 10 one_line_said || fail "expected one line: $(cat "$E2E_DIR/marivel.log")"
said | grep -q 'sound server' || fail "the line does not say what to do: $(said)"
looked_at=$(date +%s.%N)

start_sound_server
recording="$E2E_DIR/sink.raw"
record_sink "$recording"
# The program looks for the server at most once a second: the key comes later than that
# after its first look, so this key must find it.
sleep "$(awk -v t="$looked_at" -v now="$(date +%s.%N)" 'BEGIN { w = t + 1.2 - now; print (w > 0.3 ? w : 0.3) }')"
play_until_heard q
sleep 0.5
stop_recording
kill -0 "$MARIVEL_PID" || fail "marivel ended: $(cat "$E2E_DIR/marivel.log")"
one_line_said || fail "the program said more: $(said)"
expect_one_note "$recording" 121.5 125.5 "B2 (123.5 Hz)"
