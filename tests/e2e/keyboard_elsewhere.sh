#!/usr/bin/env bash
# The piano lets go of the keyboard the moment the X server gives it to another window or
# another program grabs it (a screen locker): a key typed there plays nothing, however soon
# after; a key held then counts as let go, its note ends once and never again; and none of
# what is typed elsewhere reaches the program. With a third argument "openbox", all of it
# runs under that window manager, which moves the focus itself.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_xtrace.sh"
OPENBOX_PID=""
elsewhere_cleanup() {
  [ -n "$OPENBOX_PID" ] && kill "$OPENBOX_PID" 2>/dev/null
  e2e_cleanup
  release_xtrace_display
}
trap elsewhere_cleanup EXIT
start_x
WM=${3:-none}
if [ "$WM" = openbox ]; then
  openbox --sm-disable >"$E2E_DIR/openbox.log" 2>&1 &
  OPENBOX_PID=$!
  wait_for 10 bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
    fail "openbox did not start: $(cat "$E2E_DIR/openbox.log")"
  # As a click on a window would: the window manager gives the focus.
  to_window=windowactivate
else
  to_window=windowfocus
fi

xmessage -name other "another program" >/dev/null 2>&1 &
other=$(timeout 10 xdotool search --sync --onlyvisible --classname '^other$' | head -n1) ||
  fail "the other program's window did not open"
launch_marivel
piano=$MARIVEL_WINDOW

give_keyboard() { xdotool $to_window --sync "$1"; }

# The piano hears: a tap of q plays and ends its note. Each case starts from here, so that
# silence afterwards means the piano let go, not that it never listened.
piano_plays() {
  give_keyboard "$piano"
  mark_trace
  xdotool keydown q sleep 0.05 keyup q
  expect_notes "note 47 127" "note 47 0"
}

nothing_played() {
  sleep 0.3
  [ -z "$(notes_since_mark)" ] || fail "$1 played: $(notes_since_mark | tr '\n' ,)"
}

# A stand-in for a screen locker (an override-redirect window with a keyboard grab) on
# file descriptors LOCKER[0] and LOCKER[1]; unlock gives the keyboard back.
lock() {
  coproc LOCKER { "$MARIVEL_KEYBOARD_GRAB"; }
  local said
  read -r -t 10 said <&"${LOCKER[0]}" && [ "$said" = locked ] || fail "the locker did not grab the keyboard"
}
unlock() {
  local pid=$LOCKER_PID
  echo >&"${LOCKER[1]}"
  wait "$pid"
}

# Keys tapped 0 to 90 ms after the keyboard went elsewhere: Qt says the window is inactive
# only some 100 ms after the server moved the focus.
for delay in 0 0.02 0.05 0.07 0.09; do
  piano_plays
  mark_trace
  xdotool $to_window --sync "$other" sleep $delay keydown q sleep 0.03 keyup q
  nothing_played "q tapped $delay s after the focus moved"

  piano_plays
  mark_trace
  lock
  xdotool sleep $delay keydown q sleep 0.03 keyup q
  nothing_played "q tapped $delay s after a locker grabbed the keyboard"
  unlock
done

if [ "$WM" = openbox ]; then
  # Alt+Tab to the other window and a password typed at once, 25 ms a key.
  piano_plays
  mark_trace
  xdotool key --delay 25 alt+Tab
  xdotool type --delay 25 'hunter2 secret'
  nothing_played "typing after Alt+Tab"
fi

# The locker gone, the keyboard is the piano's again without a click.
piano_plays
lock
unlock
mark_trace
xdotool keydown q sleep 0.05 keyup q
expect_notes "note 47 127" "note 47 0"

# A chord held in the piano and let go in another window: each note ends with the focus
# change, while the keys are still held, and neither their release nor the way back sends
# another end. The same for a key held through a locker's grab.
now_ms() { python3 -c 'import time; print(int(time.monotonic() * 1000))'; }
piano_plays
mark_trace
xdotool keydown --delay 0 q e slash
expect_notes --any-order "note 47 127" "note 50 127" "note 83 127"
moved=$(now_ms)
give_keyboard "$other"
expect_notes --any-order "note 47 127" "note 50 127" "note 83 127" "note 47 0" "note 50 0" "note 83 0"
ended=$(tail -n 1 "$MARIVEL_NOTE_TRACE" | cut -d' ' -f1)
echo "the chord's notes ended $((${ended%.*} - moved)) ms after the focus change began"
sleep 0.5
xdotool keyup --delay 0 q e slash
give_keyboard "$piano"
sleep 0.3
expect_notes --any-order "note 47 127" "note 50 127" "note 83 127" "note 47 0" "note 50 0" "note 83 0"

# The same with the space bar held as well: each note ends once as the keyboard goes, also
# where the poll finds every key up before the window hears that it is inactive.
piano_plays
mark_trace
xdotool keydown space keydown q keydown w keyup w
expect_notes "note 47 127" "note 48 127"
give_keyboard "$other"
sleep 0.3
expect_notes --any-order "note 47 127" "note 48 127" "note 47 0" "note 48 0"
xdotool keyup q keyup space
give_keyboard "$piano"
sleep 0.3
expect_notes --any-order "note 47 127" "note 48 127" "note 47 0" "note 48 0"

mark_trace
xdotool keydown w
expect_notes "note 48 127"
lock
expect_notes "note 48 127" "note 48 0"
xdotool keyup w
unlock
sleep 0.3
expect_notes "note 48 127" "note 48 0"

# A soak: the focus moves back and forth while keys go down and up at random, also within
# Qt's 100 ms. Whatever the order, every note that starts ends exactly once, and whenever
# the other window has the keyboard, no note sounds.
check_soak() {
  notes_since_mark | awk -v round="$1" '
    { on = ($3 != 0) }
    on && sounding[$2] { bad = bad "\n" $2 " started twice (line " NR ")" }
    !on && !sounding[$2] { bad = bad "\n" $2 " ended twice or never started (line " NR ")" }
    { sounding[$2] = on; if (on) started++ }
    END {
      for (n in sounding) if (sounding[n]) bad = bad "\n" n " sounds on while the keyboard is elsewhere"
      if (round == "last" && started < 20) bad = bad "\nonly " started " notes started: the soak did not play"
      if (bad) { print "round " round ":" bad; exit 1 }
    }' >"$E2E_DIR/soak" || fail "soak: $(cat "$E2E_DIR/soak")"
}
piano_plays
mark_trace
RANDOM=19
keys=(q w e r t y u i o p)
held=()
for round in 1 2 3 4 5 6 7 last; do
  chain=()
  for _ in $(seq 50); do
    case $((RANDOM % 6)) in
      0) chain+=("$to_window" "$piano") ;;
      1) chain+=("$to_window" "$other") ;;
      2 | 3)
        key=${keys[RANDOM % ${#keys[@]}]}
        [[ " ${held[*]} " == *" $key "* ]] || { chain+=(keydown "$key"); held+=("$key"); } ;;
      *)
        if ((${#held[@]})); then
          i=$((RANDOM % ${#held[@]}))
          chain+=(keyup "${held[i]}")
          held=("${held[@]:0:i}" "${held[@]:i+1}")
        fi ;;
    esac
    chain+=(sleep "0.0$((RANDOM % 3))$((RANDOM % 10))")
  done
  xdotool "${chain[@]}"
  give_keyboard "$other"
  if [ $round = last ] && ((${#held[@]})); then xdotool keyup "${held[@]}"; fi
  sleep 0.3
  check_soak $round
done
echo "soak: $(notes_since_mark | grep -vc ' 0$') notes started, each ended once"

if [ "$WM" = openbox ]; then
  # Alt+Tab away with the space bar and a key held, time and again: the window manager's grab
  # may reach the poll's look at the keyboard before the word that the window is inactive
  # (one time in ten or so). Either way each note ends once.
  for try in $(seq 25); do
    piano_plays
    mark_trace
    xdotool keydown space keydown q keydown w sleep 0.03 keyup w sleep 0.03 key alt+Tab
    sleep 0.2
    xdotool keyup q keyup space
    sleep 0.1
    check_soak "Alt+Tab under the pedal, try $try"
  done
fi

# None of what is typed elsewhere reaches the program: behind xtrace, which logs everything
# the server sends it, the raw key events that it hears while it plays stop with the focus.
kill "$MARIVEL_PID" && wait "$MARIVEL_PID" 2>/dev/null || true
MARIVEL_PID=""
claim_xtrace_display || fail "xtrace has no display to listen on"
log="$E2E_DIR/xtrace.log"
# Shared memory segments travel as file descriptors, which xtrace does not pass on.
QT_XCB_NO_MITSHM=1 xtrace -n -d "$DISPLAY" -D ":$XTRACE_DISPLAY" -o "$log" -- "$MARIVEL" >"$E2E_DIR/marivel.log" 2>&1 &
MARIVEL_PID=$!
piano=$(timeout 20 xdotool search --sync --onlyvisible --name '^Marivel 2$' | head -n1) ||
  fail "no window 'Marivel 2' behind xtrace: $(cat "$E2E_DIR/marivel.log")"
piano_plays
grep -q 'RawKeyPress' "$log" || fail "xtrace logged no raw key event while the piano played"
give_keyboard "$other"
sleep 0.3
heard=$(stat -c %s "$log")
xdotool type --delay 20 'hunter2 secret'
sleep 0.5
tail -c +"$((heard + 1))" "$log" | grep -c 'RawKey' >"$E2E_DIR/raw" || true
[ "$(cat "$E2E_DIR/raw")" = 0 ] || fail "$(cat "$E2E_DIR/raw") raw key events of another program reached the piano"
