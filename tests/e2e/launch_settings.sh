#!/usr/bin/env bash
# A fresh settings folder: the folder "Marivel" appears at launch and Marivel/settings.xml
# is written when the program quits. A direct build never counts launches; a store build
# counts every launch at once and asks for a review ("Thanks!") on the fifth only.
source "$(dirname "$0")/lib.sh"
start_x

settings="$XDG_CONFIG_HOME/Marivel/settings.xml"

stored_counter() {
  grep -A1 '<key>open_counter</key>' "$settings" 2>/dev/null | sed -n 's/.*<integer>\(.*\)<\/integer>.*/\1/p'
}

counter_is() {
  [ "$(stored_counter)" = "$1" ]
}

quit() {
  xdotool windowfocus --sync "$MARIVEL_WINDOW"
  xdotool key ctrl+q
  expect_exit_status 0
}

review_shown() {
  xdotool search --onlyvisible --name '^Thanks!$' >/dev/null
}

start_marivel
[ -d "$XDG_CONFIG_HOME/Marivel" ] || fail "no settings folder after launch"
quit
[ -s "$settings" ] || fail "no settings file after quitting: $(ls -R "$XDG_CONFIG_HOME")"
grep -q '<xmldict' "$settings" || fail "settings file is not an xmldict document: $(cat "$settings")"

if [ "$MARIVEL_EDITION" = direct ]; then
  [ -z "$(stored_counter)" ] || fail "a direct build counted launches: $(cat "$settings")"
  exit 0
fi

[ "$(stored_counter)" = 1 ] || fail "first store launch stored $(stored_counter)"
for launch in 2 3 4 5 6; do
  start_marivel
  # Written at launch, before the program quits.
  wait_for 5 counter_is "$launch" || fail "launch $launch stored $(stored_counter)"
  if [ "$launch" = 5 ]; then
    wait_for 5 review_shown || fail "no review window on the fifth launch"
  else
    sleep 0.5
    ! review_shown || fail "review window on launch $launch"
  fi
  quit
done
