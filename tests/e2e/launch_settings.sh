#!/usr/bin/env bash
# A fresh settings folder: the folder "Marivel" appears at launch and Marivel/settings.xml
# is written when the program quits. A direct build never counts launches; a store build
# counts every launch at once and asks for a review ("Thanks!") on the fifth only.
# A settings file that Marivel cannot read is said so at start-up and kept as
# settings.xml.refused before the first write replaces it: at quit in a direct build, as
# soon as the message is closed in a store build.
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

# Starts marivel on a settings file it refuses, and closes the message it shows first.
launch_past_the_message() {
  "$MARIVEL" >"$E2E_DIR/marivel.log" 2>&1 &
  MARIVEL_PID=$!
  local box
  box=$(timeout 20 xdotool search --sync --onlyvisible --pid "$MARIVEL_PID" | head -n1) ||
    fail "no message at start-up: $(cat "$E2E_DIR/marivel.log")"
  xdotool windowfocus --sync "$box" key Return
  MARIVEL_WINDOW=$(timeout 20 xdotool search --sync --onlyvisible --name '^Marivel 2$' | head -n1) ||
    fail "no window 'Marivel 2' after the message: $(cat "$E2E_DIR/marivel.log")"
}

refused_file_is_kept() {
  local newer='<xmldict version="1.2"><key>open_counter</key><integer>7</integer></xmldict>'
  mkdir -p "$XDG_CONFIG_HOME/Marivel"
  printf '%s' "$newer" >"$settings"
  launch_past_the_message
  if [ "$MARIVEL_EDITION" = direct ]; then
    sleep 0.5
    [ "$(cat "$settings")" = "$newer" ] || fail "the refused file changed before quit: $(cat "$settings")"
    [ ! -e "$settings.refused" ] || fail "the refused file was kept aside before any write"
  else
    wait_for 5 counter_is 1 || fail "the store build did not count its launch: $(cat "$settings")"
  fi
  quit
  [ "$(cat "$settings.refused")" = "$newer" ] || fail "the refused file was not kept: $(ls -a "${settings%/*}")"
  grep -qx "marivel: kept the settings file it could not read as $settings.refused" "$E2E_DIR/marivel.log" ||
    fail "no line on stderr: $(cat "$E2E_DIR/marivel.log")"
  rm -rf "$XDG_CONFIG_HOME/Marivel"
}
refused_file_is_kept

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
