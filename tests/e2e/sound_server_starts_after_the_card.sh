#!/usr/bin/env bash
# A machine with a sound card whose sound server starts after the program, as in a session
# still starting: the program plays to the card meanwhile, silently for the terminal; once
# the server is up, the next key sounds through it, and the program lets go of the card,
# which the server may need for itself. The card is ALSA's system default device in a private
# configuration: a pipe to a reader that takes the sound at a card's pace and notes when
# the device is opened and closed, and for how many seconds sound came through it louder
# than a twentieth of full scale: a note, not the reverb's tail.
source "$(dirname "$0")/lib.sh"
trap 'stop_pulse; e2e_cleanup' EXIT
card="$E2E_DIR/card"
mkdir -p "$card" "$XDG_CONFIG_HOME/alsa"
cat >"$card/reader.py" <<'EOF'
import array, os, sys, time
card = sys.argv[1]
open(os.path.join(card, "opened"), "w").close()
frame_bytes, rate = 4, 44100  # 16-bit stereo
start, taken, sound = time.monotonic(), 0, 0
while chunk := sys.stdin.buffer.read(4096):
    samples = array.array("h", chunk[:len(chunk) // 2 * 2])
    if samples and max(map(abs, samples)) > 32768 / 20:
        sound += len(chunk)
        with open(os.path.join(card, "sound"), "w") as f:
            f.write(f"{sound / frame_bytes / rate:.3f}\n")
    taken += len(chunk)
    ahead = start + taken / frame_bytes / rate - time.monotonic()
    if ahead > 0:
        time.sleep(ahead)
open(os.path.join(card, "closed"), "w").close()
EOF
cat >"$XDG_CONFIG_HOME/alsa/asoundrc" <<EOF
pcm.!sysdefault {
  type file
  slave.pcm "null"
  file "|exec python3 $card/reader.py $card"
  format "raw"
}
EOF
private_sound_server_env "$E2E_DIR/pulse"  # where the server will be, not yet there
start_x
start_marivel
wait_for 10 test -e "$card/opened" || fail "the card was not opened: $(cat "$E2E_DIR/marivel.log")"
# Keys sound on the card for as long as they are held: neither the look for the server that
# q sets off, in vain, nor w's press soon after, too soon to look again, ends a note.
hold q
sleep 0.3
hold w
sleep 1
let_go q w
sleep 0.5
seconds=$(cat "$card/sound" 2>/dev/null || echo 0)
awk -v s="$seconds" 'BEGIN { exit !(s > 1.1) }' || fail "keys held 1.3 s sounded $seconds s on the card"
[ -z "$(said)" ] || fail "the program complained with a card to play to: $(said)"

start_sound_server
recording="$E2E_DIR/sink.raw"
record_sink "$recording"
# The program looks for the server at most once a second, and looked at the last key.
sleep 1.2
play_until_heard q
wait_for 5 test -e "$card/closed" || fail "the card is still held after the server answered"
sleep 0.5
stop_recording
kill -0 "$MARIVEL_PID" || fail "marivel ended: $(cat "$E2E_DIR/marivel.log")"
[ -z "$(said)" ] || fail "the program said: $(said)"
expect_one_note "$recording" 121.5 125.5 "B2 (123.5 Hz)"
