#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Measures the desktop backend on a virtual display (Xvfb, 2560 x 1600):
# the cost of presenting a changed frame at 640 x 480 (shown at 3x there)
# and 1600 x 1200, against copying the frame's bytes, and the CPU that an
# idle polling loop uses, with the X server's share beside it; then the
# CPU of sinewave in its window, idle and while the pointer moves over it
# all the time (a move every 2 ms, faster than any mouse reports). Figures,
# not a test: nothing fails on them; the script fails only when it cannot
# measure.
#
#   bash scripts/measure-sdl.sh [seconds]               (default 10)
#   bash scripts/measure-sdl.sh --built DIR [seconds]   DIR's programs as built
#
# The first form installs the packages and builds build/ first; the second
# (used by the test suite) measures the programs of an existing build
# directory, and exits 77 (skipped) where SDL2, Xvfb or xdotool are
# missing. QOX_XVFB_SCREEN=WxHxD picks another screen (see with-xvfb.sh).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/with-xvfb.sh"
missing=1
if [ "${1:-}" = "--built" ]; then
  build="$(cd "$2" && pwd)"
  shift 2
  # Under the test suite a machine without the tools skips it.
  missing=77
else
  source "$here/setup.sh"
  qox_install_packages
  qox_build release
  build="$(qox_build_dir release)"
fi
seconds="${1:-10}"
tool="$build/tools/measure_sdl"
sinewave="$build/demos/sinewave"
if [ ! -x "$tool" ]; then
  echo "error: $tool was not built (SDL2 missing?)" >&2
  exit "$missing"
fi
xdotool=/usr/bin/xdotool
if [ ! -x "$xdotool" ]; then
  echo "error: $xdotool is missing (Debian package xdotool)" >&2
  exit "$missing"
fi
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "error: Xvfb is missing (Debian package xvfb)" >&2
  exit "$missing"
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/qox-measure.XXXXXX")"
program_pid=""
cleanup() {
  if [ -n "$program_pid" ]; then
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  qox_xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT

qox_xvfb_start

# CPU seconds process PID has used so far.
cpu_of() {
  awk -v hz="$(getconf CLK_TCK)" '{ printf "%.3f", ($14 + $15) / hz }' "/proc/$1/stat"
}
now() { date +%s.%N; }
# "LABEL: P% of one core" from two CPU readings and two times.
report() {
  awk -v label="$1" -v a="$2" -v b="$3" -v t0="$4" -v t1="$5" \
    'BEGIN { printf "%s: %.1f%% of one core\n", label, 100 * (b - a) / (t1 - t0) }'
}

idle_start=""
start_wall=0
while IFS= read -r line; do
  echo "$line"
  case "$line" in
    "idle polling loop: "*)
      idle_start="$(cpu_of "$QOX_XVFB_PID")"
      start_wall="$(now)"
      ;;
    "idle polling loop over "*)
      if [ -n "$idle_start" ]; then
        report "X server meanwhile" "$idle_start" "$(cpu_of "$QOX_XVFB_PID")" "$start_wall" "$(now)"
      fi
      ;;
  esac
done < <("$tool" "$seconds" "${QOX_XVFB_SCREEN%x*}")

# sinewave in its window, run in a copy of its assets.
find "$build/assets" -maxdepth 1 -type f -exec cp {} "$work/" \;
(cd "$work" && exec env -u QOX_SCRIPT -u QOX_WAV -u WAYLAND_DISPLAY QOX_BACKEND=sdl SDL_AUDIODRIVER=dummy \
  "$sinewave" >"$work/sinewave.out" 2>&1) &
program_pid=$!
window="$(timeout 20 "$xdotool" search --sync --onlyvisible --name '^sinewave - ' | head -n 1 || true)"
if [ -z "$window" ]; then
  echo "error: no sinewave window within 20 s: $(cat "$work/sinewave.out")" >&2
  exit 1
fi
eval "$("$xdotool" getwindowgeometry --shell "$window" | grep -E '^(WIDTH|HEIGHT)=[0-9]+$')"
"$xdotool" mousemove --window "$window" $((WIDTH / 2)) $((HEIGHT / 2))
sleep 1

t0="$(now)" c0="$(cpu_of "$program_pid")"
sleep "$seconds"
report "sinewave idle over ${seconds} s" "$c0" "$(cpu_of "$program_pid")" "$t0" "$(now)"

# Moves every 2 ms, round an ellipse over the window's middle, for the
# given time; one xdotool for all of them.
steps=$((seconds * 500))
mapfile -t moves < <(awk -v n="$steps" -v win="$window" -v w="$WIDTH" -v h="$HEIGHT" 'BEGIN {
  for (i = 0; i < n; i++) {
    a = i * 0.02
    printf "mousemove\n--window\n%s\n%d\n%d\nsleep\n0.002\n", win, w / 2 + w / 3 * cos(a), h / 2 + h / 3 * sin(a)
  }
}')
t0="$(now)" c0="$(cpu_of "$program_pid")"
"$xdotool" "${moves[@]}"
t1="$(now)" c1="$(cpu_of "$program_pid")"
report "sinewave while the pointer moves over it (${steps} moves)" "$c0" "$c1" "$t0" "$t1"

# Through XTEST to the window under the pointer, as a hand would: a key
# sent to the window itself (--window) fails with BadWindow when the
# program closes the window between the press and the release.
"$xdotool" mousemove --window "$window" $((WIDTH / 2)) $((HEIGHT / 2))
"$xdotool" key Escape
for _ in $(seq 1 100); do
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.05
done
if kill -0 "$program_pid" 2>/dev/null; then
  echo "error: sinewave still runs 5 s after Esc" >&2
  exit 1  # the exit trap ends it
fi
rc=0
wait "$program_pid" || rc=$?
program_pid=""
if [ "$rc" -ne 0 ]; then
  echo "error: sinewave ended with exit code $rc: $(cat "$work/sinewave.out")" >&2
  exit 1
fi
