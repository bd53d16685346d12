# A private sound server for the sound tests and measurements, so that nothing depends
# on the machine's own sound: PulseAudio, or PipeWire with its PulseAudio service. Its only
# sink, "null", plays into nothing; its monitor "null.monitor" records what was played.
# Clients reach it through PULSE_SERVER and nothing else. Sourced by tests/e2e/lib.sh and
# bench/pulse.sh.

PULSE_PID=""
PAREC_PID=""
PIPEWIRE_PIDS=()
DBUS_PID=""

# Starts the server with its files in the folder $1, loading the modules that follow
# besides its sink and socket, and waits until it answers. As root it needs --system=no and
# no pid file. Exports PULSE_SERVER, PULSE_CLIENTCONFIG and XDG_RUNTIME_DIR. Started again
# in the same folder, it listens on the same socket.
start_private_pulse() {
  local dir=$1
  shift
  local modules=()
  for module in "$@"; do modules+=(-L "$module"); done
  private_sound_server_env "$dir"
  HOME="$dir/home" pulseaudio -n --daemonize=no --system=no \
    --use-pid-file=no --exit-idle-time=-1 --disallow-exit --disallow-module-loading \
    -L "module-null-sink sink_name=null" "${modules[@]}" \
    -L "module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
    >>"$dir/server.log" 2>&1 &
  PULSE_PID=$!
  wait_for_sound_server "$dir"
}

# PipeWire as a desktop runs it, without systemd: the server, its session manager
# (WirePlumber, which needs a session bus of its own) and its PulseAudio service on
# $1/native. Exports what start_private_pulse does. Started again in the same folder, it
# listens on the same socket and keeps the same bus.
start_private_pipewire() {
  local dir=$1
  private_sound_server_env "$dir"
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/bus"
  if [ -z "$DBUS_PID" ]; then
    dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --nofork --nopidfile \
      >>"$dir/server.log" 2>&1 &
    DBUS_PID=$!
  fi
  local env=(env HOME="$dir/home" PULSE_RUNTIME_PATH="$dir")
  "${env[@]}" pipewire >>"$dir/server.log" 2>&1 &
  PIPEWIRE_PIDS=($!)
  "${env[@]}" wireplumber >>"$dir/server.log" 2>&1 &
  PIPEWIRE_PIDS+=($!)
  "${env[@]}" pipewire-pulse >>"$dir/server.log" 2>&1 &
  PIPEWIRE_PIDS+=($!)
  wait_for_sound_server "$dir"
  pactl load-module module-null-sink sink_name=null >/dev/null
  for _ in $(seq 100); do
    [ "$(pactl get-default-sink 2>/dev/null)" = null ] && return 0
    sleep 0.1
  done
  echo "FAIL: PipeWire did not take up the null sink: $(pactl list short sinks)" >&2
  exit 1
}

private_sound_server_env() {
  local dir=$1
  mkdir -p "$dir/home" "$dir/runtime"
  chmod 700 "$dir/runtime"
  : >"$dir/client.conf"
  export PULSE_SERVER="unix:$dir/native" PULSE_CLIENTCONFIG="$dir/client.conf"
  export XDG_RUNTIME_DIR="$dir/runtime"
}

wait_for_sound_server() {
  for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "FAIL: the sound server did not start: $(cat "$1/server.log")" >&2
  exit 1
}

# Stops the server's processes (SIGSTOP), as a hung server is: it still takes connections,
# which the kernel queues, but never answers them.
hang_sound_server() {
  kill -STOP $PULSE_PID "${PIPEWIRE_PIDS[@]}"
}

# Ends the server, PulseAudio or PipeWire, as a crash or a restart would, and waits until it
# is gone; its session bus stays. A hung server is woken to receive its end.
stop_sound_server() {
  local pid
  for pid in $PULSE_PID "${PIPEWIRE_PIDS[@]}"; do
    { kill "$pid" && kill -CONT "$pid" && wait "$pid"; } 2>/dev/null || true
  done
  PULSE_PID=""
  PIPEWIRE_PIDS=()
  return 0
}

stop_pulse() {
  [ -n "$PAREC_PID" ] && { kill "$PAREC_PID" && wait "$PAREC_PID"; } 2>/dev/null || true
  stop_sound_server
  [ -n "$DBUS_PID" ] && { kill "$DBUS_PID" && wait "$DBUS_PID"; } 2>/dev/null || true
  return 0
}

# Records the sink's monitor into $1 as raw 16-bit mono at 44100 Hz until stop_recording.
# Returns once the recording runs: an idle sink plays in blocks of up to 2 s, and the
# monitor records nothing until the block under way is over.
record_sink() {
  parec -d null.monitor --raw --format=s16le --rate=44100 --channels=1 --latency-msec=20 >"$1" &
  PAREC_PID=$!
  for _ in $(seq 100); do
    [ -s "$1" ] && return 0
    sleep 0.05
  done
  echo "FAIL: nothing recorded from the sink's monitor in 5 s" >&2
  exit 1
}

stop_recording() {
  sleep 0.2  # the last fragment on its way
  kill "$PAREC_PID" && wait "$PAREC_PID" 2>/dev/null || true
  PAREC_PID=""
}
