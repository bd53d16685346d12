#!/usr/bin/env bash
# The help window shows the about picture found beside the program, and its links hand
# their addresses to the desktop (xdg-open) on a click: the maker's site as shown, the mail
# address as a mailto: link, and the mailing list and (store edition only) the review
# through the tracking address.
source "$(dirname "$0")/lib.sh"

# A browser that only notes what it was asked to open.
mkdir -p "$E2E_DIR/bin"
opened="$E2E_DIR/opened"
cat >"$E2E_DIR/bin/xdg-open" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$*" >>"$opened"
SCRIPT
chmod +x "$E2E_DIR/bin/xdg-open"
export PATH="$E2E_DIR/bin:$PATH"

start_x
start_marivel

# The About item of the File menu opens the help window; menus open with the mouse only.
open_menu 15
point_at_menu_item 11 click
help=$(timeout 10 xdotool search --sync --onlyvisible --name '^About Marivel\.\.\.$' | head -n1) ||
  fail "the help window did not open"

# Clicks the middle of a control given by its box in the help window.
click_in_help() {
  xdotool mousemove --window "$help" $(($1 + $3 / 2)) $(($2 + $4 / 2)) click 1
}

expect_opened() {
  wait_for 10 grep -qxF "$1" "$opened" 2>/dev/null ||
    fail "not opened: $1; opened: $(cat "$opened" 2>/dev/null)"
}

# The about picture is found beside the program: its dark blue fills the image well's left
# edge (the well is at 39,15 and the picture's background starts 6 pixels in).
sleep 0.3
pixel=$(import -window "$help" -crop 1x1+50+95 +repage -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -n1)
[ "$pixel" = "#233A6B" ] || fail "no about picture in the help window (pixel $pixel)"

click_in_help 347 186 188 21
expect_opened "https://www.example.com"
click_in_help 561 161 153 21
expect_opened "mailto:support@example.com"
# The store edition's review link; the direct edition hides it, and a click there opens nothing.
click_in_help 258 280 333 21
click_in_help 283 237 188 21
expect_opened "https://www.example.com/click_from_app?app_id=mv&license_type=$MARIVEL_EDITION&action=join_mailing_list"
if [ "$MARIVEL_EDITION" = appstore ]; then
  expect_opened "https://www.example.com/click_from_app?app_id=mv&license_type=appstore&action=review"
else
  ! grep -q 'action=review' "$opened" || fail "the direct edition opened a review link: $(cat "$opened")"
fi

xdotool windowfocus --sync "$MARIVEL_WINDOW"
xdotool key ctrl+q
expect_exit_status 0
