#!/usr/bin/env bash
# The piano hears the keyboard only while its window is active: keys typed into another
# program play nothing, also when the piano opened behind it. No key a player uses (note
# keys, the space bar, Alt) opens a menu, chooses an item or opens a window; the mouse
# opens the menus and Ctrl+Q quits, with the settings written.
source "$(dirname "$0")/lib.sh"
start_x

# Holds "q" as a player does and expects its note to start and end once.
q_plays() {
  mark_trace
  hold q
  sleep 0.3
  let_go q
  expect_notes "note 47 127" "note 47 0"
}

# The piano's window is marivel's only window on the screen: no menu, no help window.
only_the_piano_shows() {
  kill -0 "$MARIVEL_PID" 2>/dev/null || fail "marivel ended after $1"
  [ "$(marivel_windows)" = "Marivel 2" ] || fail "after $1 the windows are: $(marivel_windows | tr '\n' ,)"
}

menu_closed() { ! menu_open >/dev/null; }

# Another program has the keyboard when the piano opens.
xmessage -name other "another program" >/dev/null 2>&1 &
other=$(timeout 10 xdotool search --sync --onlyvisible --classname '^other$' | head -n1) ||
  fail "the other program's window did not open"
focus_window "$other"
launch_marivel
mark_trace
hold q
sleep 0.3
let_go q
sleep 0.2
[ -z "$(notes_since_mark)" ] || fail "keys typed into another program played: $(notes_since_mark)"

# The player clicks the piano's window: now it hears.
focus_window "$MARIVEL_WINDOW"
q_plays

# Sequences a player's hand may type, through the real keyboard (XTEST), one key after the
# other ("alt+f": Alt held while F is pressed).
for sequence in "alt" "alt space q" "alt+f q" "alt space Return" "alt+e space"; do
  # shellcheck disable=SC2086
  xdotool key --delay 80 $sequence
  sleep 0.3
  only_the_piano_shows "typing '$sequence'"
  q_plays
done

# A menu opened with the mouse: with "About Marivel..." under the pointer, neither the
# space bar nor "q" (the Quit item's access key) chooses anything, and "q" plays; Escape
# closes the menu.
open_menu 15
point_at_menu_item 11
# The open menu grabs the keyboard, but it is the piano's own: the piano still plays.
q_plays
xdotool key --delay 80 space q
sleep 0.3
kill -0 "$MARIVEL_PID" 2>/dev/null || fail "marivel ended on a key in the open menu"
[ "$(marivel_windows | grep -c .)" = 2 ] || fail "keys in the open menu acted: $(marivel_windows | tr '\n' ,)"
xdotool key Escape
wait_for 5 menu_closed || fail "Escape left the menu open"
only_the_piano_shows "closing the menu"

# The mouse still chooses: About opens the help window.
open_menu 15
point_at_menu_item 11 click
timeout 10 xdotool search --sync --onlyvisible --name '^About Marivel\.\.\.$' >/dev/null ||
  fail "the About item opened no help window"

# Ctrl+Q still quits from the piano, and the settings are written on the way out.
focus_window "$MARIVEL_WINDOW"
xdotool key ctrl+q
expect_exit_status 0
[ -s "$XDG_CONFIG_HOME/Marivel/settings.xml" ] || fail "no settings file after Ctrl+Q"
