# Sourced by the measurement scripts: a private Xvfb and a fresh settings folder, both
# removed on exit. Sets DISPLAY, XDG_CONFIG_HOME, XVFB_PID and WORK.
WORK=$(mktemp -d)
Xvfb -displayfd 1 -nolisten tcp -screen 0 2400x1200x24 >"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB_PID=$!
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.05; done
[ -s "$WORK/display" ] || { echo "Xvfb did not start" >&2; cat "$WORK/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -1 "$WORK/display")"
export XDG_CONFIG_HOME="$WORK/config"
mkdir -p "$XDG_CONFIG_HOME"
cleanup() {
  set +e  # a killed process's status must not cut the cleanup short
  if [ -n "${MARIVEL_PID:-}" ]; then kill "$MARIVEL_PID"; wait "$MARIVEL_PID"; fi 2>/dev/null
  kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

# Runs the command that follows (the program, or something that runs it), waits for the
# window "Marivel 2", gives it the keyboard and lets start-up and the SoundFont load pass.
# Sets MARIVEL_PID and window.
start_marivel() {
  "$@" 2>"$WORK/marivel.log" &
  MARIVEL_PID=$!
  window=$(xdotool search --sync --name '^Marivel 2$' | head -1)
  xdotool windowfocus --sync "$window"
  sleep 3
}
