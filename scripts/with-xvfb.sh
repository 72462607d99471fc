#!/usr/bin/env bash
# Runs a command on a virtual X display of its own and stops the display
# afterwards, with the command's exit status.
#
#   bash scripts/with-xvfb.sh [--screen WxHxD] command [args...]
#   source scripts/with-xvfb.sh      (defines qox_xvfb_start / qox_xvfb_stop)
#
# The display number is the first free one from 90 up; DISPLAY is set for
# the command, and QOX_XVFB_PID names the server (for measuring its CPU).
# Needs Xvfb (Debian: xvfb; scripts/setup.sh installs it).

QOX_XVFB_SCREEN="${QOX_XVFB_SCREEN:-2560x1600x24}"

# Starts Xvfb on a free display and waits until it accepts clients.
# Sets DISPLAY and QOX_XVFB_PID; returns non-zero when it cannot.
qox_xvfb_start() {
  if ! command -v Xvfb >/dev/null 2>&1; then
    echo "error: Xvfb is not installed (apt-get install xvfb)" >&2
    return 1
  fi
  local n
  for n in $(seq 90 189); do
    # A lock file or socket means the number is taken, even by a server
    # that is just starting.
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 "$QOX_XVFB_SCREEN" -nolisten tcp -noreset >/dev/null 2>&1 &
    QOX_XVFB_PID=$!
    local i
    for i in $(seq 1 100); do
      if [ -S "/tmp/.X11-unix/X$n" ]; then
        export DISPLAY=":$n" QOX_XVFB_PID
        return 0
      fi
      # Lost the race for this number to another server: try the next.
      kill -0 "$QOX_XVFB_PID" 2>/dev/null || break
      sleep 0.05
    done
    kill "$QOX_XVFB_PID" 2>/dev/null
    wait "$QOX_XVFB_PID" 2>/dev/null
  done
  echo "error: no free X display between :90 and :189, or Xvfb does not start" >&2
  return 1
}

qox_xvfb_stop() {
  if [ -n "${QOX_XVFB_PID:-}" ]; then
    kill "$QOX_XVFB_PID" 2>/dev/null
    wait "$QOX_XVFB_PID" 2>/dev/null
    unset QOX_XVFB_PID
  fi
}

qox_with_xvfb_main() {
  if [ "${1:-}" = "--screen" ]; then
    QOX_XVFB_SCREEN="$2"
    shift 2
  fi
  if [ $# -eq 0 ]; then
    echo "usage: $0 [--screen WxHxD] command [args...]" >&2
    return 2
  fi
  qox_xvfb_start || return 1
  trap qox_xvfb_stop EXIT INT TERM
  local status=0
  "$@" || status=$?
  qox_xvfb_stop
  trap - EXIT INT TERM
  return "$status"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  qox_with_xvfb_main "$@"
  exit $?
fi
