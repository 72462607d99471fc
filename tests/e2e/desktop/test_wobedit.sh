#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# WOBEdit end to end on the desktop backend: the built program in its SDL
# window on a virtual X display of its own, driven by real X input
# (xdotool): a colour picked from the palette, cells painted by presses and
# a drag, another colour and cell, a quick stroke across 30 cells, the icon
# saved through the File menu and the input box; then Esc. The saved file
# must be the icon byte for byte. The run is recorded (QOX_RECORD) and the
# recording replayed headless: it saves the same file.
#
#   test_wobedit.sh WOBEDIT CHECKER ASSET_DIR SDL_BUILT WITH_XVFB
#
# Exit 0 when it passes, 1 when it fails, 77 (skipped) when SDL was not
# built or Xvfb or xdotool is missing. Every wait is bounded; the program
# and the X server are stopped on every way out. The run directory is kept
# when the test fails.
set -uo pipefail

id=wobedit name=WOBEdit tools=()
# shellcheck source-path=SCRIPTDIR source=desktop_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/desktop_lib.sh"

qox_xvfb_start || fail "no virtual display"
echo "display $DISPLAY, $QOX_XVFB_SCREEN"

(cd "$work" && exec env -u WAYLAND_DISPLAY -u QOX_SCRIPT -u QOX_WAV QOX_BACKEND=sdl SDL_AUDIODRIVER=dummy \
  QOX_RECORD=record.qs LSAN_OPTIONS="$lsan_options" "$program" >wobedit.out 2>&1) &
program_pid=$!

find_window

# Window pixel at the middle of mode pixel N.
at() { echo $((scale * $1 + scale / 2)); }
point() {
  running || fail "WOBEdit ended early"
  x mousemove --window "$window" "$(at "$1")" "$(at "$2")" || fail "xdotool mousemove"
  sleep 0.15
}
press() { x mousedown 1 || fail "xdotool mousedown"; sleep 0.15; }
release() { x mouseup 1 || fail "xdotool mouseup"; sleep 0.15; }
click() { point "$1" "$2"; press; release; }

# The first frame may take a moment; the hand starts on the desktop.
sleep 1
point 600 450
# Colour 1 (palette column 1, second swatch), cells (1, 1) and (2, 2).
click 422 77
click 40 85
click 50 95
# A drag with the button held from cell (3, 3) to cell (6, 3).
point 60 105
press
for px in 65 70 75 80 85 90; do point "$px" 105; done
release
# Colour 137 (column 3) and cell (10, 10).
click 432 262
click 130 175
# A quick stroke with the button held across row 20, cells 1 to 30, in
# about 0.3 s (some 2,000 window pixels a second): 60 moves of about 5 mode
# pixels from one xdotool, as a hand's mouse reports them. Every cell the
# hand passed through must be painted.
point 40 275
press
stroke=()
for i in $(seq 1 60); do
  stroke+=(mousemove --window "$window" "$(at $((40 + 290 * i / 60)))" "$(at 275)" sleep 0.005)
done
stroke_start="$(date +%s%N)"
x "${stroke[@]}" || fail "xdotool stroke"
echo "stroke over 30 cells in $((($(date +%s%N) - stroke_start) / 1000000)) ms"
sleep 0.15
release
# File, Save; the name typed into the input box's field; Enter, Ok.
click 40 57
point 50 117
click 50 117
sleep 0.5
click 300 250
x type --delay 80 'desk.wob' || fail "xdotool type"
sleep 0.2
x key --delay 50 Return || fail "xdotool key"
sleep 0.3
click 250 282

for i in $(seq 1 100); do
  [ -f "$work/desk.wob" ] && break
  running || fail "WOBEdit ended before it saved"
  sleep 0.1
done
[ -f "$work/desk.wob" ] || fail "no desk.wob within 10 s of Ok"

end_with_esc

stroke_cells=()
for i in $(seq 1 30); do stroke_cells+=("$i,20,137"); done
result="$("$checker" wob "$work/desk.wob" 1,1,1 2,2,1 3,3,1 4,3,1 5,3,1 6,3,1 10,10,137 "${stroke_cells[@]}")" ||
  fail "the saved icon: $result"
echo "$result"

# The recording, replayed headless in a fresh directory, paints and saves
# the same icon: every motion sample the program had is in it.
mkdir "$work/replay" || fail "mkdir"
find "$assets" -maxdepth 1 -type f -exec cp {} "$work/replay/" \; || fail "cannot copy $assets"
(cd "$work/replay" && exec env -u QOX_WAV -u QOX_RECORD QOX_BACKEND=headless QOX_SCRIPT=../record.qs \
  timeout 60 "$program" >replay.out 2>&1)
rc=$?
[ "$rc" -eq 0 ] || fail "the replay ended with $rc: $(cat "$work/replay/replay.out")"
cmp -s "$work/replay/desk.wob" "$work/desk.wob" || fail "the replay saved another desk.wob"
echo "replay of $(grep -c '^motion ' "$work/record.qs") recorded motions: the same desk.wob, exit code 0"
passed=1
