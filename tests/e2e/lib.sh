# Shared helpers of the end-to-end tests. A script sources this file with the path of the
# marivel binary as its first argument and the edition that binary was built as, direct or
# appstore, as its second; it gets a private X server, a fresh settings folder and a note
# trace, all removed on exit.
set -euo pipefail

MARIVEL=$(realpath "$1")
MARIVEL_EDITION=${2:-direct}
E2E_DIR=$(mktemp -d)
export XDG_CONFIG_HOME="$E2E_DIR/config"
export MARIVEL_NOTE_TRACE="$E2E_DIR/notes.trace"
mkdir -p "$XDG_CONFIG_HOME"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
XVFB_PID=""
MARIVEL_PID=""
MARIVEL_WINDOW=""

e2e_cleanup() {
  # A killed process's status is not the test's, and set -e must not cut the cleanup short.
  [ -n "$MARIVEL_PID" ] && kill "$MARIVEL_PID" 2>/dev/null && wait "$MARIVEL_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null || true
  rm -rf "$E2E_DIR"
}
trap e2e_cleanup EXIT

# The exit status of a test that cannot run on this machine: CTest reports it as skipped.
E2E_SKIPPED=77

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Waits up to $1 seconds for the command that follows to succeed, running it again every
# 50 ms. Only the command is run again, not its arguments: give it a function or
# `bash -c '...'` that looks anew, never `test "$(...)"`, which compares one old value.
wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}

# Starts Xvfb on a display number it picks itself, so tests may run side by side.
start_x() {
  local fd_file="$E2E_DIR/display"
  Xvfb -displayfd 3 -screen 0 2400x1200x24 -nolisten tcp 3>"$fd_file" >/dev/null 2>"$E2E_DIR/xvfb.log" &
  XVFB_PID=$!
  wait_for 10 test -s "$fd_file" || fail "Xvfb did not start: $(cat "$E2E_DIR/xvfb.log")"
  export DISPLAY=":$(head -n1 "$fd_file")"
}

# Starts marivel, waits for its window "Marivel 2" and gives it the keyboard, as the user's
# click on a freshly opened window would: there is no window manager to do it, and the piano
# hears keys only while its window is active. Sets MARIVEL_PID and MARIVEL_WINDOW.
start_marivel() {
  launch_marivel
  focus_window "$MARIVEL_WINDOW"
}

# Prints "<width> <height>" of the window.
window_size() {
  xdotool getwindowgeometry --shell "$1" | awk -F= '/^WIDTH/ {w=$2} /^HEIGHT/ {h=$2} END {print w, h}'
}

# Waits until marivel has ended and checks its exit status.
expect_exit_status() {
  local status=0
  wait_for 10 bash -c "! kill -0 $MARIVEL_PID 2>/dev/null" || fail "marivel did not end"
  wait "$MARIVEL_PID" || status=$?
  MARIVEL_PID=""
  [ "$status" -eq "$1" ] || fail "exit status $status, expected $1"
}

# The note lines of the trace written since the last mark, without their time stamps.
TRACE_MARK=0
notes_since_mark() {
  [ -f "$MARIVEL_NOTE_TRACE" ] || return 0
  tail -n +$((TRACE_MARK + 1)) "$MARIVEL_NOTE_TRACE" | cut -d' ' -f2- | grep '^note ' || true
}

# Starts a new phrase: later checks see only the notes sent from here on.
mark_trace() {
  TRACE_MARK=$( [ -f "$MARIVEL_NOTE_TRACE" ] && wc -l <"$MARIVEL_NOTE_TRACE" || echo 0)
}

# Waits until the notes since the mark are exactly the given lines, in order; with
# --any-order, the same lines in any order.
expect_notes() {
  local sort=cat
  if [ "$1" = --any-order ]; then
    sort=sort
    shift
  fi
  local expected
  expected=$(printf '%s\n' "$@" | $sort)
  local deadline=$((SECONDS + 10))
  until [ "$(notes_since_mark | $sort)" = "$expected" ]; do
    ((SECONDS < deadline)) || fail "notes were:
$(notes_since_mark)
expected:
$expected"
    sleep 0.05
  done
}

# Presses keys by X key name through XTEST, as a player's hand does: the key state sees them.
hold() { xdotool keydown "$@"; }
let_go() { xdotool keyup "$@"; }

# Starts marivel and waits for its window "Marivel 2", leaving the keyboard where it is;
# sets MARIVEL_PID and MARIVEL_WINDOW.
launch_marivel() {
  "$MARIVEL" >"$E2E_DIR/marivel.log" 2>&1 &
  MARIVEL_PID=$!
  MARIVEL_WINDOW=$(timeout 20 xdotool search --sync --onlyvisible --name '^Marivel 2$' | head -n1) ||
    fail "no window 'Marivel 2': $(cat "$E2E_DIR/marivel.log")"
}

# Gives the window the keyboard focus and waits until the server has moved it there.
focus_window() {
  xdotool windowfocus --sync "$1"
}

# The names of marivel's windows on the screen, one a line; an open menu is a window too.
marivel_windows() {
  local window
  for window in $(xdotool search --onlyvisible --pid "$MARIVEL_PID" 2>/dev/null); do
    xdotool getwindowname "$window"
  done
}

# Opens a menu of the menu bar with a click on its title, $1 pixels from the window's left
# edge, and sets MENU_WINDOW to the menu's own window.
open_menu() {
  xdotool mousemove --sync --window "$MARIVEL_WINDOW" "$1" 10 click 1
  wait_for 5 menu_open >/dev/null || fail "the menu at $1 did not open"
  MENU_WINDOW=$(menu_open)
}

# Prints the window of marivel's open menu; fails if no menu is open.
menu_open() {
  local window
  for window in $(xdotool search --onlyvisible --pid "$MARIVEL_PID" 2>/dev/null); do
    # A menu is a window that no window manager may handle; Qt does not always name its type.
    if [[ "$(xwininfo -id "$window")" == *"Override Redirect State: yes"* ]]; then
      echo "$window"
      return 0
    fi
  done
  return 1
}

# Points at the item of the open menu whose middle lies $1 pixels below the menu's top
# edge (in the File menu: About 11, Quit 33), and clicks it if $2 is "click".
point_at_menu_item() {
  xdotool mousemove --window "$MENU_WINDOW" 40 "$1"
  [ "${2:-}" != click ] || xdotool click 1
}

# A private sound server for this test (see lib_pulse.sh), stopped on exit: PulseAudio, or
# PipeWire when MARIVEL_SOUND_SERVER is "pipewire". start_sound_server starts it again on
# the same socket after stop_sound_server.
source "$(dirname "${BASH_SOURCE[0]}")/lib_pulse.sh"
start_pulse() {
  trap 'stop_pulse; e2e_cleanup' EXIT
  start_sound_server
}
start_sound_server() {
  if [ "${MARIVEL_SOUND_SERVER:-pulseaudio}" = pipewire ]; then
    start_private_pipewire "$E2E_DIR/pulse"
  else
    start_private_pulse "$E2E_DIR/pulse"
  fi
}

# The lines the program said on stderr.
said() { grep '^marivel: ' "$E2E_DIR/marivel.log" || true; }

# Holds the key $1 until the program's stream plays, at most 2 s, then half a second more.
play_until_heard() {
  hold "$1"
  wait_for 2 sound_stream_running || fail "no stream plays within 2 s of the key: $(cat "$E2E_DIR/marivel.log")"
  sleep 0.5
  let_go "$1"
}

# Fails unless the recording $1 holds one stretch of sound alone, its fundamental between
# $2 and $3 Hz (the note $4); sets STRETCH_START and STRETCH_END, in seconds.
expect_one_note() {
  local stretch pitch
  mapfile -t stretch < <(python3 "$(dirname "${BASH_SOURCE[0]}")/sound_regions.py" "$1")
  printf '%s\n' "${stretch[@]}" >&2
  [ "${#stretch[@]}" -eq 1 ] || fail "expected $4 alone, found ${#stretch[@]} stretches of sound"
  read -r STRETCH_START STRETCH_END pitch _ <<<"${stretch[0]}"
  awk -v p="$pitch" -v low="$2" -v high="$3" 'BEGIN { exit !(p > low && p < high) }' ||
    fail "the key sounds at $pitch Hz, not $4"
}

# True while the program's stream to the sound server is corked: it asks for nothing.
sound_stream_corked() {
  pactl list sink-inputs | grep -q 'Corked: yes'
}
sound_stream_running() {
  pactl list sink-inputs | grep -q 'Corked: no'
}

# The colour the screen shows at position (x, y) of marivel's window, as RRGGBB.
colour_at() {
  import -window "$MARIVEL_WINDOW" "$E2E_DIR/shot.png"
  convert "$E2E_DIR/shot.png" -format "%[hex:p{$1,$2}]" info:
}
colour_is() {
  [ "$(colour_at "$1" "$2")" = "$3" ]
}
# Waits up to 5 s for the colour $3 at (x, y) = ($1, $2); $4 says what it shows.
expect_colour() {
  wait_for 5 colour_is "$1" "$2" "$3" ||
    fail "$4: $(colour_at "$1" "$2") at $1,$2, expected $3"
}
