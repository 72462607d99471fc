#!/usr/bin/env bash
# WOBEdit end to end on the desktop backend: the built program in its SDL
# window on a virtual X display of its own, driven by real X input
# (xdotool): a colour picked from the palette, cells painted by presses and
# a drag, another colour and cell, the icon saved through the File menu and
# the input box; then Esc. The saved file must be the icon byte for byte.
#
#   test_wobedit.sh WOBEDIT CHECKER ASSET_DIR SDL_BUILT WITH_XVFB
#
# Exit 0 when it passes, 1 when it fails, 77 (skipped) when SDL was not
# built or Xvfb or xdotool is missing. Every wait is bounded; the program
# and the X server are stopped on every way out. The run directory is kept
# when the test fails.
set -uo pipefail

wobedit="$1" checker="$2" assets="$3" sdl_built="$4" with_xvfb="$5"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

skip() {
  echo "SKIPPED: $*"
  exit 77
}
case "$sdl_built" in
  ON | on | TRUE | true | 1) ;;
  *) skip "this build has no SDL backend (SDL2 was not found when it was configured)" ;;
esac
xdotool=/usr/bin/xdotool
for tool in /usr/bin/Xvfb "$xdotool"; do
  [ -x "$tool" ] || skip "$tool is missing (Debian packages xvfb, xdotool)"
done
command -v timeout >/dev/null 2>&1 || skip "timeout (coreutils) is missing"
# shellcheck source-path=SCRIPTDIR source=../../../scripts/with-xvfb.sh
source "$with_xvfb"

# 640 x 480 shows at 2x on 1280 x 1024.
export QOX_XVFB_SCREEN=1280x1024x24
scale=2

work="$(mktemp -d "$PWD/desktop_wobedit.XXXXXX")" || exit 1
program_pid=""
passed=0

fail() {
  echo "FAILED: $*"
  exit 1
}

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
    [ -f "$work/wobedit.out" ] && { echo "WOBEdit's output:"; cat "$work/wobedit.out"; }
  fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

find "$assets" -maxdepth 1 -type f -exec cp {} "$work/" \; || fail "cannot copy $assets"

qox_xvfb_start || fail "no virtual display"
echo "display $DISPLAY, $QOX_XVFB_SCREEN"

lsan_options="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp"
(cd "$work" && exec env -u WAYLAND_DISPLAY -u QOX_SCRIPT -u QOX_WAV QOX_BACKEND=sdl SDL_AUDIODRIVER=dummy \
  LSAN_OPTIONS="$lsan_options" "$wobedit" >wobedit.out 2>&1) &
program_pid=$!

running() { kill -0 "$program_pid" 2>/dev/null; }
x() { timeout 10 "$xdotool" "$@"; }

window="$(timeout 20 "$xdotool" search --sync --onlyvisible --name '^WOBEdit$' | head -n 1)"
[ -n "$window" ] || { running || fail "WOBEdit ended before its window showed"; fail "no WOBEdit window within 20 s"; }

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

x key --delay 50 Escape || fail "xdotool key"
for i in $(seq 1 200); do
  running || break
  sleep 0.05
done
running && fail "WOBEdit still runs 10 s after Esc"
wait "$program_pid"
rc=$?
program_pid=""
[ "$rc" -eq 0 ] || fail "WOBEdit ended with exit code $rc after Esc"
echo "Esc: exit code 0"

result="$("$checker" wob "$work/desk.wob" 1,1,1 2,2,1 3,3,1 4,3,1 5,3,1 6,3,1 10,10,137)" ||
  fail "the saved icon: $result"
echo "$result"
passed=1
