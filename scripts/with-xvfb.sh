#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command on a virtual X display of its own and stops the display
# afterwards, with the command's exit status.
#
#   bash scripts/with-xvfb.sh [--screen WxHxD] command [args...]
#   source scripts/with-xvfb.sh      (defines qox_xvfb_start / qox_xvfb_stop)
#
# The server takes a free display number itself (-displayfd); DISPLAY is
# set for the command, and QOX_XVFB_PID names the server (for measuring
# its CPU).
# Needs Xvfb (Debian: xvfb; scripts/setup.sh installs it).

QOX_XVFB_SCREEN="${QOX_XVFB_SCREEN:-2560x1600x24}"

# Starts Xvfb on a free display and waits until it accepts clients.
# Sets DISPLAY and QOX_XVFB_PID; returns non-zero when it cannot.
qox_xvfb_start() {
  if ! command -v Xvfb >/dev/null 2>&1; then
    echo "error: Xvfb is not installed (apt-get install xvfb)" >&2
    return 1
  fi
  local number_file
  number_file="$(mktemp "${TMPDIR:-/tmp}/qox-xvfb.XXXXXX")" || return 1
  # The server picks the number itself and writes it to fd 3 once it
  # accepts clients, so servers started at the same moment (parallel tests)
  # never end up sharing one.
  Xvfb -displayfd 3 -screen 0 "$QOX_XVFB_SCREEN" -nolisten tcp -noreset 3>"$number_file" >/dev/null 2>&1 &
  QOX_XVFB_PID=$!
  local _ n=""
  for _ in $(seq 1 200); do
    # The number is complete with its newline.
    if [ "$(wc -l <"$number_file")" -ge 1 ]; then
      n="$(head -n 1 "$number_file")"
      break
    fi
    kill -0 "$QOX_XVFB_PID" 2>/dev/null || break
    sleep 0.05
  done
  rm -f "$number_file"
  if [[ "$n" =~ ^[0-9]+$ ]]; then
    export DISPLAY=":$n" QOX_XVFB_PID
    return 0
  fi
  qox_xvfb_stop
  echo "error: Xvfb did not start, or gave no display number within 10 s" >&2
  return 1
}

# Stops the server, forcibly if it has not gone within 5 s. Succeeds also
# when the server has already gone (so a caller under set -e goes on).
qox_xvfb_stop() {
  if [ -n "${QOX_XVFB_PID:-}" ]; then
    kill "$QOX_XVFB_PID" 2>/dev/null || true
    local _
    for _ in $(seq 1 100); do
      kill -0 "$QOX_XVFB_PID" 2>/dev/null || break
      sleep 0.05
    done
    kill -KILL "$QOX_XVFB_PID" 2>/dev/null || true
    wait "$QOX_XVFB_PID" 2>/dev/null || true
    unset QOX_XVFB_PID
  fi
  return 0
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
