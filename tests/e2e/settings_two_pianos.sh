#!/usr/bin/env bash
# Two pianos open at once on one settings file, started one after the other, their start-up
# messages closed and the pianos quit in either order: a settings file that both refused is
# kept aside as settings.xml.refused by the one that writes first and never overwritten by
# the other; a store build counts both launches, whichever quits first; a direct build
# leaves the count alone.
source "$(dirname "$0")/lib.sh"
start_x

settings="$XDG_CONFIG_HOME/Marivel/settings.xml"
refused='<xmldict version="1.1"><key>x</key>'
valid='<xmldict><key>open_counter</key><integer>3</integer></xmldict>'
PIANOS=()
trap 'for pid in "${PIANOS[@]}"; do kill "$pid" 2>/dev/null || true; done; e2e_cleanup' EXIT

stored_counter() {
  grep -A1 '<key>open_counter</key>' "$settings" 2>/dev/null | sed -n 's/.*<integer>\(.*\)<\/integer>.*/\1/p'
}
counter_is() { [ "$(stored_counter)" = "$1" ]; }

# The visible window of piano $1 named $2, or with no name its only visible window.
piano_window() {
  if [ -n "${2:-}" ]; then
    timeout 20 xdotool search --sync --all --onlyvisible --pid "${PIANOS[$1]}" --name "$2" | head -n1
  else
    timeout 20 xdotool search --sync --onlyvisible --pid "${PIANOS[$1]}" | head -n1
  fi
}

# Starts piano $1 and waits for what it shows first: its start-up message, or its window.
start_piano() {
  "$MARIVEL" >"$E2E_DIR/piano$1.log" 2>&1 &
  PIANOS[$1]=$!
  piano_window "$1" >/dev/null || fail "piano $1 shows nothing: $(cat "$E2E_DIR/piano$1.log")"
}

close_message() {
  local box
  box=$(piano_window "$1")
  xdotool windowfocus --sync "$box" key Return
  piano_window "$1" '^Marivel 2$' >/dev/null || fail "no window for piano $1 after its message"
}

quit_piano() {
  xdotool windowfocus --sync "$(piano_window "$1" '^Marivel 2$')" key ctrl+q
  local status=0
  wait_for 10 bash -c "! kill -0 ${PIANOS[$1]} 2>/dev/null" || fail "piano $1 did not quit"
  wait "${PIANOS[$1]}" || status=$?
  [ "$status" -eq 0 ] || fail "piano $1 quit with status $status"
}

kept_lines() {
  cat "$E2E_DIR"/piano*.log | grep -c "^marivel: kept the settings file it could not read as $settings.refused$" || true
}

# $1 what the settings file holds at first (refused or valid), $2 the order in which the
# pianos close their messages and quit ("1 2": the first started goes first).
two_pianos() {
  local file=$1 order=$2 piano
  rm -rf "$XDG_CONFIG_HOME/Marivel" "$E2E_DIR"/piano*.log
  mkdir -p "$XDG_CONFIG_HOME/Marivel"
  if [ "$file" = refused ]; then printf '%s' "$refused" >"$settings"; else printf '%s' "$valid" >"$settings"; fi

  start_piano 1
  # A store build counts at once; the second piano starts on what the first wrote.
  [ "$file" = refused ] || [ "$MARIVEL_EDITION" = direct ] || wait_for 5 counter_is 4 ||
    fail "the first piano did not count: $(cat "$settings")"
  start_piano 2
  if [ "$file" = refused ]; then
    for piano in $order; do close_message "$piano"; done
  fi
  for piano in $order; do quit_piano "$piano"; done

  local counted
  if [ "$MARIVEL_EDITION" = direct ]; then
    counted=$([ "$file" = valid ] && echo 3 || true)
  else
    counted=$([ "$file" = valid ] && echo 5 || echo 2)
  fi
  [ "$(stored_counter)" = "$counted" ] || fail "the count is '$(stored_counter)', not '$counted': $(cat "$settings")"
  grep -q '<xmldict version="1.1">' "$settings" || fail "the settings file is not an xmldict document: $(cat "$settings")"
  if [ "$file" = refused ]; then
    [ "$(cat "$settings.refused")" = "$refused" ] || fail "the refused file was lost: $(cat "$settings.refused")"
    [ "$(kept_lines)" = 1 ] || fail "$(kept_lines) pianos said they kept it: $(cat "$E2E_DIR"/piano*.log)"
  else
    [ ! -e "$settings.refused" ] || fail "a valid file was kept aside"
  fi
}

for file in refused valid; do
  for order in "1 2" "2 1"; do
    echo "a $file settings file, pianos going in the order $order" >&2
    two_pianos "$file" "$order"
  done
done
