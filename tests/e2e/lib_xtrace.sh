# A display number for xtrace, which the scripts put between the program and the private X
# server to log everything said between them. Sourced by tests/e2e/keyboard_elsewhere.sh and
# bench/idle_cost.sh; the caller's exit trap calls release_xtrace_display.

XTRACE_DISPLAY=""

# xtrace listens on a display number of its own. It is claimed as X servers claim theirs, by
# creating its lock file, so that neither a script beside this one nor an Xvfb picking its
# own number can take it. A lock whose process is gone, and a socket nobody listens on, are
# what a stopped run left behind and may go.
claim_xtrace_display() {
  local n owner
  for n in $(seq 60 99); do
    grep -q "/tmp/.X11-unix/X$n\$" /proc/net/unix && continue
    owner=$(tr -d ' ' 2>/dev/null <"/tmp/.X$n-lock") && ! kill -0 "$owner" 2>/dev/null &&
      rm -f "/tmp/.X$n-lock"
    (set -o noclobber; printf '%10d\n' $$ >"/tmp/.X$n-lock") 2>/dev/null || continue
    rm -f "/tmp/.X11-unix/X$n"
    XTRACE_DISPLAY=$n
    return 0
  done
  echo "no free display number for xtrace between :60 and :99" >&2
  return 1
}

# xtrace leaves its socket behind when it is stopped; with it the number would stay taken.
release_xtrace_display() {
  [ -z "$XTRACE_DISPLAY" ] || rm -f "/tmp/.X$XTRACE_DISPLAY-lock" "/tmp/.X11-unix/X$XTRACE_DISPLAY"
  XTRACE_DISPLAY=""
}
