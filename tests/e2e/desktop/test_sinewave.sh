#!/usr/bin/env bash
# sinewave end to end on the desktop backend: the built program in its SDL
# window on a virtual X display of its own, moved by real X input
# (xdotool), its screen shot (ImageMagick's import) compared with the screen
# computed from the drawing rules at the window's scale, ended by Esc.
#
#   test_sinewave.sh SINEWAVE CHECKER ASSET_DIR SDL_BUILT WITH_XVFB
#
# Exit 0 when it passes, 1 when it fails, 77 (skipped) when SDL was not
# built or Xvfb, xdotool or import is missing. Every wait is bounded; the
# program and the X server are stopped on every way out. The run directory
# is kept, with its screen shots, when the test fails.
set -uo pipefail

sinewave="$1" checker="$2" assets="$3" sdl_built="$4" with_xvfb="$5"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

skip() {
  echo "SKIPPED: $*"
  exit 77
}
case "$sdl_built" in
  ON | on | TRUE | true | 1) ;;
  *) skip "this build has no desktop backend (QOX_WITH_SDL=OFF, or SDL2 was not found when it was configured)" ;;
esac
# /usr/bin explicitly: another program of the same name may come first in PATH.
xdotool=/usr/bin/xdotool
import=/usr/bin/import
for tool in /usr/bin/Xvfb "$xdotool" "$import"; do
  [ -x "$tool" ] || skip "$tool is missing (Debian packages xvfb, xdotool, imagemagick)"
done
command -v timeout >/dev/null 2>&1 || skip "timeout (coreutils) is missing"
# shellcheck source-path=SCRIPTDIR source=../../../scripts/with-xvfb.sh
source "$with_xvfb"

# 640 x 480 fits 1280 x 1024 twice over with room for a window frame
# (64 pixels of height), and not three times: the backend picks 2x.
export QOX_XVFB_SCREEN=1280x1024x24
scale=2
# Mode pixels the hand goes to: on the desktop at the start, the title bar,
# the end of the drag (100 pixels right and down), on the desktop after it.
start_pointer=(500 300)
grab=(200 30)
drop=(300 130)
park=(600 400)
moved_window=(120 120)

work="$(mktemp -d "$PWD/desktop_sinewave.XXXXXX")" || exit 1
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
    [ -f "$work/sinewave.out" ] && { echo "sinewave's output:"; cat "$work/sinewave.out"; }
  fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# The program's run directory: a copy of the assets.
find "$assets" -maxdepth 1 -type f -exec cp {} "$work/" \; || fail "cannot copy $assets"

# The headless run of the same input: its snaps give the pixels the rules
# leave open (the pointer's picture, the title bar's corners) and the DAC.
cat >"$work/reference.qs" <<EOF
move ${start_pointer[0]} ${start_pointer[1]}
snap reference-start.pcx
drag ${grab[0]} ${grab[1]} ${drop[0]} ${drop[1]}
move ${park[0]} ${park[1]}
snap reference-moved.pcx
key esc
EOF
(cd "$work" && exec env -u QOX_WAV QOX_BACKEND=headless QOX_SCRIPT=reference.qs timeout 60 "$sinewave" \
  >reference.out 2>&1)
rc=$?
[ "$rc" -eq 0 ] || fail "the headless reference run ended with $rc: $(cat "$work/reference.out")"

qox_xvfb_start || fail "no virtual display"
echo "display $DISPLAY, $QOX_XVFB_SCREEN"

x() { timeout 10 "$xdotool" "$@"; }

# The control for the hidden pointer: over the bare root window it shows.
cursor_checked=1
before="$("$checker" cursor)"
if [ $? -ne 1 ]; then
  echo "note: the host pointer is not checked (before the window: $before)"
  cursor_checked=0
fi

# In a sanitizer build, leaks of the system libraries under SDL are not
# reported; ours still are.
lsan_options="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp"
(cd "$work" && exec env -u WAYLAND_DISPLAY -u QOX_SCRIPT -u QOX_WAV QOX_BACKEND=sdl SDL_AUDIODRIVER=dummy \
  LSAN_OPTIONS="$lsan_options" "$sinewave" >sinewave.out 2>&1) &
program_pid=$!

running() { kill -0 "$program_pid" 2>/dev/null; }

# The window names the program.
window="$(timeout 20 "$xdotool" search --sync --onlyvisible --name '^sinewave$' | head -n 1)"
[ -n "$window" ] || { running || fail "sinewave ended before its window showed"; fail "no sinewave window within 20 s"; }

# Window pixel at the middle of mode pixel N; in full screen the picture
# starts at (ox, oy) in the window.
ox=0 oy=0
at() { echo $((scale * $1 + scale / 2)); }
point() { x mousemove --window "$window" $((ox + $(at "$1"))) $((oy + $(at "$2"))); }

# Screen shots until one matches, for 20 s; the last comparison is shown
# when none does. BEFORE_SHOT is run before each shot.
expect_screen() {
  local name="$1" snap="$2" wx="$3" wy="$4" px="$5" py="$6" geometry result="no screen shot"
  local deadline=$((SECONDS + 20))
  while [ "$SECONDS" -lt "$deadline" ]; do
    running || fail "sinewave ended while the $name screen was awaited"
    "${before_shot[@]}"
    sleep 0.2
    geometry="$(x getwindowgeometry --shell "$window")" || continue
    local X="" Y="" WIDTH="" HEIGHT=""
    eval "$(grep -E '^(X|Y|WIDTH|HEIGHT)=[0-9]+$' <<<"$geometry")"
    if ! timeout 20 "$import" -window root -depth 8 "ppm:$work/$name.ppm" 2>"$work/import.err"; then
      result="import failed: $(cat "$work/import.err")"
      continue
    fi
    result="$("$checker" screen "shot=$work/$name.ppm" "assets=$work" "snap=$work/$snap" \
      "geometry=$X,$Y,$WIDTH,$HEIGHT" "scale=$scale" "window=$wx,$wy" "pointer=$px,$py" 2>&1)"
    case $? in
      0)
        echo "$name screen (window at $X,$Y, $WIDTH x $HEIGHT) $result"
        return 0
        ;;
      1) ;;
      *) fail "the $name screen could not be compared: $result" ;;
    esac
  done
  fail "the $name screen: $result"
}

# The start: the window at 20, 20 and the program's cursor under the hand.
# The hand goes there again before each shot, in case the program placed the
# pointer itself as it started.
before_shot=(point "${start_pointer[@]}")
expect_screen start reference-start.pcx 20 20 "${start_pointer[@]}"

if [ "$cursor_checked" = 1 ]; then
  over="$("$checker" cursor)" || fail "the host pointer shows over the window: $over"
  echo "host pointer over the window: $over (before the window: $before)"
fi

# The drag by the title bar, with the button held over several moves.
point "${grab[@]}" || fail "xdotool mousemove"
sleep 0.1
x mousedown 1 || fail "xdotool mousedown"
sleep 0.1
steps=10
for i in $(seq 1 $steps); do
  point $((grab[0] + (drop[0] - grab[0]) * i / steps)) $((grab[1] + (drop[1] - grab[1]) * i / steps)) ||
    fail "xdotool mousemove"
  sleep 0.05
done
sleep 0.1
x mouseup 1 || fail "xdotool mouseup"
sleep 0.1

# The window and its curve at the new place, the desktop back at the old.
before_shot=(point "${park[@]}")
expect_screen moved reference-moved.pcx "${moved_window[@]}" "${park[@]}"

# A fast drag back, every move sent at once, far faster than frames are
# shown: the motion reaches the program at the display's pace, and none of
# it is lost, so the window ends exactly where it started.
# The press is taken where the program next polls the button, so the hand
# holds still a moment after it, as it does before letting go.
moves=(mousemove --window "$window" "$(at "${drop[0]}")" "$(at "${drop[1]}")" sleep 0.1 mousedown 1 sleep 0.2)
for i in $(seq 1 100); do
  moves+=(mousemove --window "$window" "$(at $((drop[0] - i)))" "$(at $((drop[1] - i)))")
done
moves+=(sleep 0.2 mouseup 1)
x "${moves[@]}" || fail "xdotool: the fast drag"
before_shot=(point "${start_pointer[@]}")
expect_screen dragged-back reference-start.pcx 20 20 "${start_pointer[@]}"

# Full screen and back, with no window manager to carry it out: the window
# covers the screen, the picture whole and centred at the largest whole
# scale (2x in 1280 x 1024, 32 rows of black above and below), then the
# window as before.
screen_w="${QOX_XVFB_SCREEN%%x*}" screen_h="${QOX_XVFB_SCREEN#*x}" screen_h="${screen_h%%x*}"
geometry_is() {
  local X="" Y="" WIDTH="" HEIGHT="" i
  for i in $(seq 1 50); do
    eval "$(x getwindowgeometry --shell "$window" | grep -E '^(X|Y|WIDTH|HEIGHT)=[0-9]+$')"
    [ "$X,$Y,$WIDTH,$HEIGHT" = "$1" ] && return 0
    sleep 0.1
  done
  fail "the window is at $X,$Y, $WIDTH x $HEIGHT, not $1 ($2)"
}
x key --window "$window" alt+Return || fail "xdotool key alt+Return"
geometry_is "0,0,$screen_w,$screen_h" "full screen"
ox=$(((screen_w - 640 * scale) / 2)) oy=$(((screen_h - 480 * scale) / 2))
expect_screen full-screen reference-start.pcx 20 20 "${start_pointer[@]}"
x key --window "$window" alt+Return || fail "xdotool key alt+Return"
geometry_is "0,$(((screen_h - 480 * scale) / 2)),$((640 * scale)),$((480 * scale))" "back from full screen"
ox=0 oy=0
expect_screen windowed-again reference-start.pcx 20 20 "${start_pointer[@]}"

# The window cannot be made smaller than the mode at 1x (the window
# manager's hint; a bare X server lets anyone resize anything).
if [ -x /usr/bin/xprop ]; then
  hints="$(timeout 10 /usr/bin/xprop -id "$window" WM_NORMAL_HINTS)" || fail "xprop"
  grep -q "minimum size: 640 by 480" <<<"$hints" || fail "the window's minimum size is not 640 x 480: $hints"
  echo "minimum size: 640 x 480"
else
  echo "note: the minimum size is not checked (no /usr/bin/xprop; Debian package x11-utils)"
fi

# Esc ends the program with exit code 0.
x key --delay 50 Escape || fail "xdotool key"
for i in $(seq 1 200); do
  running || break
  sleep 0.05
done
running && fail "sinewave still runs 10 s after Esc"
wait "$program_pid"
rc=$?
program_pid=""
[ "$rc" -eq 0 ] || fail "sinewave ended with exit code $rc after Esc"
echo "Esc: exit code 0"
passed=1
