# Sourced by the sound measurement scripts after xvfb.sh (or on its own): the tests' private
# PulseAudio server (tests/e2e/lib_pulse.sh) in WORK. Like a desktop's server, it suspends a
# sink whose streams have all been idle (corked) for 5 s. The caller's exit trap calls
# stop_pulse. Sets PULSE_PID and PULSE_SERVER; record_sink FILE / stop_recording record the
# monitor as raw 16-bit mono 44100 Hz.
source "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e/lib_pulse.sh"
start_private_pulse "$WORK/pulse" module-suspend-on-idle
