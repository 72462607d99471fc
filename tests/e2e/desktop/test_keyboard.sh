#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# keyboard end to end on the desktop backend: the built program in its SDL
# window on a virtual X display of its own, "On" clicked and a frequency
# typed into its edit field with real X input (xdotool), the tone measured
# in what SDL's disk audio driver wrote (SDL_AUDIODRIVER=disk), the screen
# shot (ImageMagick's import, where installed) compared with the screen
# computed from the drawing rules, ended by Esc.
#
#   test_keyboard.sh KEYBOARD CHECKER ASSET_DIR SDL_BUILT WITH_XVFB
#
# Exit 0 when it passes, 1 when it fails, 77 (skipped) when SDL was not
# built or Xvfb or xdotool is missing. Every wait is bounded; the program
# and the X server are stopped on every way out. The run directory is kept,
# with the recording, when the test fails.
set -uo pipefail

id=keyboard name=keyboard tools=()
# shellcheck source-path=SCRIPTDIR source=desktop_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/desktop_lib.sh"

# Mode pixels: the "On" button, the edit field, a spot on the desktop.
on_button=(62 44)
field=(180 74)
park=(600 400)
# The rate the backend asks for; the disk driver keeps it.
rate=48000

# The headless run of the same input: its snap gives the pixels the rules
# leave open (the pointer's picture, the rounded corners) and the DAC.
cat >"$work/reference.qs" <<EOF
click ${on_button[0]} ${on_button[1]}
click ${field[0]} ${field[1]}
type 440
key enter
move ${park[0]} ${park[1]}
snap reference-typed.pcx
key esc
EOF
run_reference

qox_xvfb_start || fail "no virtual display"
echo "display $DISPLAY, $QOX_XVFB_SCREEN"

(cd "$work" && exec env -u WAYLAND_DISPLAY -u QOX_SCRIPT -u QOX_WAV QOX_BACKEND=sdl SDL_AUDIODRIVER=disk \
  SDL_DISKAUDIOFILE="$work/audio.raw" LSAN_OPTIONS="$lsan_options" "$program" >keyboard.out 2>&1) &
program_pid=$!

find_window

# Window pixel at the middle of mode pixel N.
at() { echo $((scale * $1 + scale / 2)); }
point() { x mousemove --window "$window" "$(at "$1")" "$(at "$2")"; }
click() {
  point "$1" "$2" || fail "xdotool mousemove"
  sleep 0.2
  x mousedown 1 || fail "xdotool mousedown"
  sleep 0.2
  x mouseup 1 || fail "xdotool mouseup"
  sleep 0.2
}

# Give the window time to show its first frame before the hand moves.
sleep 0.5
# "On": the start frequency sounds; then 440 typed into the field, Enter.
click "${on_button[@]}"
sleep 0.5
click "${field[@]}"
x type --delay 80 440 || fail "xdotool type"
x key --delay 80 Return || fail "xdotool key"
sleep 0.3

# The label and the field show 440, the window still at 2, 2. Screen shots
# until one matches, for 20 s; the last comparison is shown when none does.
if [ -x "$import" ]; then
  deadline=$((SECONDS + 20)) result="no screen shot" matched=0
  while [ "$SECONDS" -lt "$deadline" ]; do
    running || fail "keyboard ended while its screen was awaited"
    point "${park[@]}"
    sleep 0.2
    geometry="$(x getwindowgeometry --shell "$window")" || continue
    X="" Y="" WIDTH="" HEIGHT=""
    eval "$(grep -E '^(X|Y|WIDTH|HEIGHT)=[0-9]+$' <<<"$geometry")"
    if ! timeout 20 "$import" -window root -depth 8 "ppm:$work/typed.ppm" 2>"$work/import.err"; then
      result="import failed: $(cat "$work/import.err")"
      continue
    fi
    result="$("$checker" screen "shot=$work/typed.ppm" "assets=$work" "snap=$work/reference-typed.pcx" \
      "geometry=$X,$Y,$WIDTH,$HEIGHT" "scale=$scale" window=2,2 "pointer=${park[0]},${park[1]}" \
      program=keyboard label=440Hz field=440 2>&1)"
    case $? in
      0)
        matched=1
        break
        ;;
      1) ;;
      *) fail "the screen could not be compared: $result" ;;
    esac
  done
  [ "$matched" = 1 ] || fail "the screen after typing 440: $result"
  echo "screen after typing 440 $result"
else
  echo "note: the screen is not checked ($import is missing)"
fi
sleep 1
point "${park[@]}"
end_with_esc

[ -s "$work/audio.raw" ] || fail "the disk audio driver wrote nothing"
result="$("$checker" tones "raw=$work/audio.raw" "rate=$rate" expect=10000,440 min=300,1000 2>&1)"
case $? in
  0) echo "tones: $result" ;;
  1) fail "the tones: $result" ;;
  *) fail "the recording could not be measured: $result" ;;
esac
passed=1
