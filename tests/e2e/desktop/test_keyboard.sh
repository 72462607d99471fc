#!/usr/bin/env bash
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

keyboard="$1" checker="$2" assets="$3" sdl_built="$4" with_xvfb="$5"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

skip() {
  echo "SKIPPED: $*"
  exit 77
}
case "$sdl_built" in
  ON | on | TRUE | true | 1) ;;
  *) skip "this build has no SDL backend (SDL2 was not found when it was configured)" ;;
esac
# /usr/bin explicitly: another program of the same name may come first in PATH.
xdotool=/usr/bin/xdotool
import=/usr/bin/import
for tool in /usr/bin/Xvfb "$xdotool"; do
  [ -x "$tool" ] || skip "$tool is missing (Debian packages xvfb, xdotool)"
done
command -v timeout >/dev/null 2>&1 || skip "timeout (coreutils) is missing"
# shellcheck source-path=SCRIPTDIR source=../../../scripts/with-xvfb.sh
source "$with_xvfb"

# 640 x 480 at 2x, as in the sinewave run.
export QOX_XVFB_SCREEN=1280x1024x24
scale=2
# Mode pixels: the "On" button, the edit field, a spot on the desktop.
on_button=(62 44)
field=(180 74)
park=(600 400)
# The rate the backend asks for; the disk driver keeps it.
rate=48000

work="$(mktemp -d "$PWD/desktop_keyboard.XXXXXX")" || exit 1
program_pid=""
passed=0

fail() {
  echo "FAILED: $*"
  exit 1
}

# Ends the program: it has 2 s to go after SIGTERM.
stop_program() {
  [ -n "$program_pid" ] || return 0
  if kill -0 "$program_pid" 2>/dev/null; then
    kill "$program_pid" 2>/dev/null
    local i
    for i in $(seq 1 40); do
      kill -0 "$program_pid" 2>/dev/null || break
      sleep 0.05
    done
    kill -KILL "$program_pid" 2>/dev/null
  fi
  wait "$program_pid" 2>/dev/null
  program_pid=""
}

cleanup() {
  stop_program
  qox_xvfb_stop
  if [ "$passed" = 1 ]; then
    rm -rf "$work"
  else
    echo "the run directory is kept: $work"
    [ -f "$work/keyboard.out" ] && { echo "keyboard's output:"; cat "$work/keyboard.out"; }
  fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

find "$assets" -maxdepth 1 -type f -exec cp {} "$work/" \; || fail "cannot copy $assets"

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
(cd "$work" && exec env -u QOX_WAV QOX_BACKEND=headless QOX_SCRIPT=reference.qs timeout 60 "$keyboard" \
  >reference.out 2>&1)
rc=$?
[ "$rc" -eq 0 ] || fail "the headless reference run ended with $rc: $(cat "$work/reference.out")"

qox_xvfb_start || fail "no virtual display"
echo "display $DISPLAY, $QOX_XVFB_SCREEN"

x() { timeout 10 "$xdotool" "$@"; }

# In a sanitizer build, leaks of the system libraries under SDL are not
# reported; ours still are.
lsan_options="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp"
(cd "$work" && exec env -u WAYLAND_DISPLAY -u QOX_SCRIPT -u QOX_WAV QOX_BACKEND=sdl SDL_AUDIODRIVER=disk \
  SDL_DISKAUDIOFILE="$work/audio.raw" LSAN_OPTIONS="$lsan_options" "$keyboard" >keyboard.out 2>&1) &
program_pid=$!

running() { kill -0 "$program_pid" 2>/dev/null; }

window="$(timeout 20 "$xdotool" search --sync --onlyvisible --name '^keyboard$' | head -n 1)"
[ -n "$window" ] || { running || fail "keyboard ended before its window showed"; fail "no keyboard window within 20 s"; }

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
x key --delay 50 Escape || fail "xdotool key"
for i in $(seq 1 200); do
  running || break
  sleep 0.05
done
running && fail "keyboard still runs 10 s after Esc"
wait "$program_pid"
rc=$?
program_pid=""
[ "$rc" -eq 0 ] || fail "keyboard ended with exit code $rc after Esc"
echo "Esc: exit code 0"

[ -s "$work/audio.raw" ] || fail "the disk audio driver wrote nothing"
result="$("$checker" tones "raw=$work/audio.raw" "rate=$rate" expect=10000,440 min=300,1000 2>&1)"
case $? in
  0) echo "tones: $result" ;;
  1) fail "the tones: $result" ;;
  *) fail "the recording could not be measured: $result" ;;
esac
passed=1
