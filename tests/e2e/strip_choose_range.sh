#!/usr/bin/env bash
# A press on the range strip under the piano moves the computer keys to another stretch of
# it: "q" then plays A0, B2 or C5. The strip shows the chosen range at rest and the third
# under the pointer while it moves. Real clicks and key presses under Xvfb.
source "$(dirname "$0")/lib.sh"
start_x
start_marivel

read -r width height < <(window_size "$MARIVEL_WINDOW")
# The strip lies 139 px below the top of the 400 px content, under the window's menu bar.
strip_top=$((height - 400 + 139))
strip_middle=$((strip_top + 25))

orange=FF8000 background=004080 outline=FFCC66
((width == 1040)) || fail "window width $width"
expect_colour 520 "$strip_middle" $orange "Mid is the range at start"

# x 100, 520 and 900 lie in the left, middle and right thirds of the 1040 px window.
for press in "100 Low 21" "900 High 72" "520 Mid 47" "100 Low 21"; do
  read -r x range note <<<"$press"
  xdotool mousemove --window "$MARIVEL_WINDOW" "$x" "$strip_middle" click 1
  case $range in
    Low) expect_colour 200 "$strip_middle" $orange "$range chosen" ;;
    Mid) expect_colour 520 "$strip_middle" $orange "$range chosen" ;;
    High) expect_colour 900 "$strip_middle" $orange "$range chosen" ;;
  esac
  mark_trace
  hold q
  sleep 0.1
  let_go q
  expect_notes "note $note 127" "note $note 0"
done

# Moving over the right third outlines its box (top edge at 12 px in the strip) and hides
# the choice; leaving the strip shows the choice again.
xdotool mousemove --window "$MARIVEL_WINDOW" 880 "$strip_middle"
xdotool mousemove --window "$MARIVEL_WINDOW" 900 "$strip_middle"
expect_colour 800 $((strip_top + 12)) $outline "hover outline over the right third"
expect_colour 200 "$strip_middle" $background "the hover picture hides the choice"
xdotool mousemove --window "$MARIVEL_WINDOW" 900 $((strip_top + 150))
expect_colour 200 "$strip_middle" $orange "the choice is back after leaving the strip"
