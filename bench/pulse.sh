# Sourced by the sound measurement scripts after xvfb.sh (or on its own): a private
# PulseAudio server with a null sink "null" whose monitor records what was played, reached
# through PULSE_SERVER only, stopped on exit. Like a desktop's server, it suspends a sink
# whose streams have all been idle (corked) for 5 s. Sets PULSE_PID and PULSE_SERVER; needs WORK.
#   record_sink FILE / stop_recording: the monitor as raw 16-bit mono 44100 Hz.
PULSE_DIR="$WORK/pulse"
mkdir -p "$PULSE_DIR/home" "$PULSE_DIR/runtime"
chmod 700 "$PULSE_DIR/runtime"
: >"$PULSE_DIR/client.conf"
HOME="$PULSE_DIR/home" XDG_RUNTIME_DIR="$PULSE_DIR/runtime" pulseaudio -n --daemonize=no --system=no \
  --use-pid-file=no --exit-idle-time=-1 --disallow-exit \
  -L "module-null-sink sink_name=null" -L module-suspend-on-idle \
  -L "module-native-protocol-unix socket=$PULSE_DIR/native auth-anonymous=1" \
  >"$PULSE_DIR/server.log" 2>&1 &
PULSE_PID=$!
export PULSE_SERVER="unix:$PULSE_DIR/native" PULSE_CLIENTCONFIG="$PULSE_DIR/client.conf"
export XDG_RUNTIME_DIR="$PULSE_DIR/runtime"
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || { echo "PulseAudio did not start" >&2; cat "$PULSE_DIR/server.log" >&2; exit 1; }
PAREC_PID=""
record_sink() {
  parec -d null.monitor --raw --format=s16le --rate=44100 --channels=1 --latency-msec=20 >"$1" &
  PAREC_PID=$!
}
stop_recording() {
  sleep 0.2
  kill "$PAREC_PID" && wait "$PAREC_PID" 2>/dev/null || true
  PAREC_PID=""
}
stop_pulse() {
  set +e
  [ -n "$PAREC_PID" ] && kill "$PAREC_PID" 2>/dev/null && wait "$PAREC_PID" 2>/dev/null
  kill "$PULSE_PID" 2>/dev/null; wait "$PULSE_PID" 2>/dev/null
}
