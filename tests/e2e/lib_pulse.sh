# A private PulseAudio server for the sound tests and measurements, so that nothing depends
# on the machine's own sound. Its only sink, "null", plays into nothing; its monitor
# "null.monitor" records what was played. Clients reach it through PULSE_SERVER and nothing
# else. Sourced by tests/e2e/lib.sh and bench/pulse.sh.

PULSE_PID=""
PAREC_PID=""

# Starts the server with its files in the folder $1, loading the modules that follow
# besides its sink and socket, and waits until it answers. As root it needs --system=no and
# no pid file. Exports PULSE_SERVER, PULSE_CLIENTCONFIG and XDG_RUNTIME_DIR.
start_private_pulse() {
  local dir=$1
  shift
  local modules=()
  for module in "$@"; do modules+=(-L "$module"); done
  mkdir -p "$dir/home" "$dir/runtime"
  chmod 700 "$dir/runtime"
  : >"$dir/client.conf"
  HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" pulseaudio -n --daemonize=no --system=no \
    --use-pid-file=no --exit-idle-time=-1 --disallow-exit --disallow-module-loading \
    -L "module-null-sink sink_name=null" "${modules[@]}" \
    -L "module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
    >"$dir/server.log" 2>&1 &
  PULSE_PID=$!
  export PULSE_SERVER="unix:$dir/native" PULSE_CLIENTCONFIG="$dir/client.conf"
  export XDG_RUNTIME_DIR="$dir/runtime"
  for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "FAIL: PulseAudio did not start: $(cat "$dir/server.log")" >&2
  exit 1
}

stop_pulse() {
  [ -n "$PAREC_PID" ] && kill "$PAREC_PID" 2>/dev/null && wait "$PAREC_PID" 2>/dev/null
  [ -n "$PULSE_PID" ] && kill "$PULSE_PID" 2>/dev/null && wait "$PULSE_PID" 2>/dev/null
  return 0
}

# Records the sink's monitor into $1 as raw 16-bit mono at 44100 Hz until stop_recording.
record_sink() {
  parec -d null.monitor --raw --format=s16le --rate=44100 --channels=1 --latency-msec=20 >"$1" &
  PAREC_PID=$!
}

stop_recording() {
  sleep 0.2  # the last fragment on its way
  kill "$PAREC_PID" && wait "$PAREC_PID" 2>/dev/null || true
  PAREC_PID=""
}
