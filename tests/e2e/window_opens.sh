#!/usr/bin/env bash
# The real program opens its window "Marivel 2" under an X server, 1040 wide with 400 pixels
# of content below its menu bar; its width moves only in whole steps of 52; Ctrl+Q ends it
# with status 0.
source "$(dirname "$0")/lib.sh"
start_x
start_marivel

read -r width height < <(window_size "$MARIVEL_WINDOW")
[ "$width" -eq 1040 ] || fail "width $width"
((height >= 400 && height <= 460)) || fail "height $height"

# A window manager is told the 52-pixel steps, with a valid height step beside them.
xprop -id "$MARIVEL_WINDOW" WM_NORMAL_HINTS | grep -q 'resize increment: 52 by [1-9]' ||
  fail "size hints: $(xprop -id "$MARIVEL_WINDOW" WM_NORMAL_HINTS)"

# There is no window manager here: the request reaches the window as it is, and the window
# snaps it down to whole white keys itself.
xdotool windowsize "$MARIVEL_WINDOW" 1100 "$height"
wait_for 5 bash -c '[ "$(xdotool getwindowgeometry --shell '"$MARIVEL_WINDOW"' | grep ^WIDTH=)" = WIDTH=1092 ]' ||
  fail "width after resizing to 1100: $(window_size "$MARIVEL_WINDOW")"

xdotool windowfocus --sync "$MARIVEL_WINDOW"
xdotool key ctrl+q
expect_exit_status 0
