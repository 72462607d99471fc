#!/usr/bin/env bash
# Measures the desktop backend on a virtual display (Xvfb, 2560 x 1600):
# the cost of presenting a changed frame at 640 x 480 (shown at 3x there)
# and 1600 x 1200, against copying the frame's bytes, and the CPU that an
# idle polling loop uses, with the X server's share beside it. Figures, not
# a test: nothing fails on them.
#
#   bash scripts/measure-sdl.sh [idle_seconds]     (default 10)
#
# QOX_XVFB_SCREEN=WxHxD picks another screen (see with-xvfb.sh).
set -euo pipefail

here="$(dirname "${BASH_SOURCE[0]}")"
source "$here/setup.sh"
source "$here/with-xvfb.sh"
qox_install_packages
qox_build release
tool="$(qox_build_dir release)/tools/measure_sdl"
if [ ! -x "$tool" ]; then
  echo "error: $tool was not built (SDL2 missing?)" >&2
  exit 1
fi

qox_xvfb_start
trap qox_xvfb_stop EXIT

# CPU seconds the X server has used so far.
xvfb_cpu() {
  awk -v hz="$(getconf CLK_TCK)" '{ printf "%.3f", ($14 + $15) / hz }' "/proc/$QOX_XVFB_PID/stat"
}

idle_start=""
start_wall=0
while IFS= read -r line; do
  echo "$line"
  case "$line" in
    "idle polling loop: "*)
      idle_start="$(xvfb_cpu)"
      start_wall="$(date +%s.%N)"
      ;;
    "idle polling loop over "*)
      if [ -n "$idle_start" ]; then
        awk -v a="$idle_start" -v b="$(xvfb_cpu)" -v t0="$start_wall" -v t1="$(date +%s.%N)" \
          'BEGIN { printf "X server meanwhile: %.1f%% of one core\n", 100 * (b - a) / (t1 - t0) }'
      fi
      ;;
  esac
done < <("$tool" "${1:-10}" "${QOX_XVFB_SCREEN%x*}")
