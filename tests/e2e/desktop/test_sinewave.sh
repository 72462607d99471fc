#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# sinewave end to end on the desktop backend: the built program in its SDL
# window on a virtual X display of its own, moved by real X input
# (xdotool), its screen shot (ImageMagick's import) compared with the screen
# computed from the drawing rules at the window's scale, a screen shot
# taken with F12, ended by Esc. The run is recorded (QOX_RECORD) and the
# recording replayed headless: the replay's snap of the F12 moment is the
# F12 screen shot, pixel for pixel.
#
#   test_sinewave.sh SINEWAVE CHECKER ASSET_DIR SDL_BUILT WITH_XVFB
#
# Exit 0 when it passes, 1 when it fails, 77 (skipped) when SDL was not
# built or Xvfb, xdotool or import is missing. Every wait is bounded; the
# program and the X server are stopped on every way out. The run directory
# is kept, with its screen shots, when the test fails.
set -uo pipefail

id=sinewave name=sinewave tools=(/usr/bin/import)
# shellcheck source-path=SCRIPTDIR source=desktop_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/desktop_lib.sh"

# Mode pixels the hand goes to: on the desktop at the start, the title bar,
# the end of the drag (100 pixels right and down), on the desktop after it.
start_pointer=(500 300)
grab=(200 30)
drop=(300 130)
park=(600 400)
moved_window=(120 120)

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
run_reference

qox_xvfb_start || fail "no virtual display"
echo "display $DISPLAY, $QOX_XVFB_SCREEN"

# The control for the hidden pointer: over the bare root window it shows.
cursor_checked=1
before="$("$checker" cursor)"
if [ $? -ne 1 ]; then
  echo "note: the host pointer is not checked (before the window: $before)"
  cursor_checked=0
fi

# The menu's icons of this build, where a desktop looks them up.
(cd "$work" && exec env -u WAYLAND_DISPLAY -u QOX_SCRIPT -u QOX_WAV -u SDL_VIDEO_X11_WMCLASS QOX_BACKEND=sdl \
  SDL_AUDIODRIVER=dummy XDG_DATA_DIRS="$assets/desktop" \
  QOX_RECORD=record.qs LSAN_OPTIONS="$lsan_options" "$program" >sinewave.out 2>&1) &
program_pid=$!

# The window names the program and its mode.
find_window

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

# F12: a screen shot under the first free name, here sinewave-0001.png.
x key --delay 50 F12 || fail "xdotool key F12"
for i in $(seq 1 200); do
  grep -q 'screen shot sinewave-0001.png' "$work/sinewave.out" && break
  sleep 0.05
done
grep -q 'screen shot sinewave-0001.png' "$work/sinewave.out" || fail "no screen shot 10 s after F12"
"$checker" same "$work/sinewave-0001.png" "$work/reference-moved.pcx" >"$work/f12.out" 2>&1 ||
  fail "the F12 screen shot is not the moved screen: $(cat "$work/f12.out")"
echo "F12: sinewave-0001.png holds the moved screen"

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

# A flick: the button let go with the last move, both in one burst of
# events, far within a frame. The release reaches the program after the
# motion, so the drag ends where the hand let go.
moves=(mousemove --window "$window" "$(at "${grab[0]}")" "$(at "${grab[1]}")" sleep 0.1 mousedown 1 sleep 0.2)
for i in $(seq 1 10); do
  moves+=(mousemove --window "$window" "$(at $((grab[0] + (drop[0] - grab[0]) * i / 10)))"
    "$(at $((grab[1] + (drop[1] - grab[1]) * i / 10)))")
done
moves+=(mouseup 1)
x "${moves[@]}" || fail "xdotool: the flick"
before_shot=(point "${park[@]}")
expect_screen flicked reference-moved.pcx "${moved_window[@]}" "${park[@]}"

# The window cannot be made smaller than the mode at 1x (the window
# manager's hint; a bare X server lets anyone resize anything).
if [ -x /usr/bin/xprop ]; then
  hints="$(timeout 10 /usr/bin/xprop -id "$window" WM_NORMAL_HINTS)" || fail "xprop"
  grep -q "minimum size: 640 by 480" <<<"$hints" || fail "the window's minimum size is not 640 x 480: $hints"
  echo "minimum size: 640 x 480"
  # The menu entry's class and 48 x 48 icon, so a task bar shows the entry.
  class="$(timeout 10 /usr/bin/xprop -id "$window" WM_CLASS)" || fail "xprop WM_CLASS"
  [[ "$class" == *'"qox-sinewave"' ]] || fail "the window's class is not qox-sinewave: $class"
  # Read whole: a reader that stops early (head) makes xprop fail on a closed pipe.
  icon="$(timeout 10 /usr/bin/xprop -id "$window" _NET_WM_ICON)" || fail "xprop _NET_WM_ICON"
  icon="$(head -n 2 <<<"$icon")"
  [[ "$icon" == *"48 x 48"* ]] || fail "the window has no 48 x 48 icon: $icon"
  echo "class qox-sinewave, icon 48 x 48"
else
  echo "note: the minimum size, class and icon are not checked (no /usr/bin/xprop; Debian package x11-utils)"
fi

# Esc ends the program with exit code 0.
end_with_esc

# The recording, replayed headless in a fresh directory, gives the same run:
# the same screen at the F12 moment, and the same end.
mkdir "$work/replay" || fail "mkdir"
find "$assets" -maxdepth 1 -type f -exec cp {} "$work/replay/" \; || fail "cannot copy $assets"
grep -q '^motion ' "$work/record.qs" || fail "the recording holds no motion: $(cat "$work/record.qs")"
(cd "$work/replay" && exec env -u QOX_WAV -u QOX_RECORD QOX_BACKEND=headless QOX_SCRIPT=../record.qs \
  timeout 60 "$program" >replay.out 2>&1)
rc=$?
[ "$rc" -eq 0 ] || fail "the replay ended with $rc: $(cat "$work/replay/replay.out")"
"$checker" same "$work/replay/sinewave-0001.png" "$work/sinewave-0001.png" >"$work/replay.out" 2>&1 ||
  fail "the replay's snap differs from the F12 screen shot: $(cat "$work/replay.out")"
echo "replay of $(grep -c '' "$work/record.qs") recorded lines: the same screen, exit code 0"
passed=1
