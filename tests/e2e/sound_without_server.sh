#!/usr/bin/env bash
# Without a sound server (and, here, without a sound card) the program still opens, says
# so in one line on stderr, and plays silently: keys still go through the note player.
source "$(dirname "$0")/lib.sh"
export PULSE_SERVER="unix:$E2E_DIR/no-server-here" PULSE_CLIENTCONFIG=/dev/null
start_x
start_marivel
mark_trace
hold q
sleep 0.3
let_go q
expect_notes "note 47 127" "note 47 0"
kill -0 "$MARIVEL_PID" || fail "marivel ended: $(cat "$E2E_DIR/marivel.log")"
if [ -e /dev/snd ]; then
  echo "a sound card is present: ALSA may play, no complaint expected" >&2
  exit 0
fi
complaints=$(grep -c '^marivel: ' "$E2E_DIR/marivel.log" || true)
[ "$complaints" -eq 1 ] || fail "expected one line on stderr, got: $(cat "$E2E_DIR/marivel.log")"
grep -q 'sound server' "$E2E_DIR/marivel.log" || fail "the line does not say what to do: $(cat "$E2E_DIR/marivel.log")"
