#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# One hand, every backend, the same icon: the hand of tests/e2e/hand/wobedit.qs
# (quick clicks, held clicks, strokes at 10 to 70 ms a cell, presses on
# swatches, menu rows and row borders, two saves) played headless as its
# script, then as real X input (one xdotool run of the whole hand, at its
# own pace) to WOBEdit in its SDL window, recorded with QOX_RECORD, and the
# recording replayed headless. The three HAND.WOB files must be the same
# bytes, and the headless one the icon the hand's "expect" lines give.
#
#   test_hand.sh WOBEDIT CHECKER ASSET_DIR SDL_BUILT WITH_XVFB
#
# Exit 0 when it passes, 1 when it fails, 77 (skipped) when SDL was not
# built or Xvfb or xdotool is missing.
set -uo pipefail

id=hand name=WOBEdit tools=()
# shellcheck source-path=SCRIPTDIR source=desktop_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/desktop_lib.sh"
hand="$here/../hand/wobedit.qs"

# A headless run of script in a fresh copy of the assets, in directory dir.
headless() {
  local dir="$1" script="$2"
  mkdir -p "$dir" || fail "mkdir $dir"
  find "$assets" -maxdepth 1 -type f -exec cp {} "$dir/" \; || fail "cannot copy $assets"
  (cd "$dir" && exec env -u QOX_WAV -u QOX_RECORD QOX_BACKEND=headless QOX_SCRIPT="$script" \
    timeout 120 "$program" >headless.out 2>&1)
  local rc=$?
  [ "$rc" -eq 0 ] || fail "the headless run of $script ended with $rc: $(cat "$dir/headless.out")"
  [ -f "$dir/HAND.WOB" ] || fail "the headless run of $script saved no HAND.WOB"
}

headless "$work/headless" "$hand"
mapfile -t expected < <(sed -n 's/^# expect //p' "$hand" | tr ' ' '\n')
result="$("$checker" wob "$work/headless/HAND.WOB" "${expected[@]}")" || fail "the headless icon: $result"
echo "headless: $result"

qox_xvfb_start || fail "no virtual display"
(cd "$work" && exec env -u WAYLAND_DISPLAY -u QOX_SCRIPT -u QOX_WAV QOX_BACKEND=sdl SDL_AUDIODRIVER=dummy \
  QOX_RECORD=record.qs LSAN_OPTIONS="$lsan_options" "$program" >hand.out 2>&1) &
program_pid=$!
find_window
sleep 1
started="$(date +%s%N)"

# The hand as chains of xdotool commands, so that its pace is its own: one
# up to each typed text (xdotool types all the words after "type"), which
# goes on its own. Its last line, Esc, ends the program.
at() { echo $((scale * $1 + scale / 2)); }
chain=()
play() {
  [ "${#chain[@]}" -eq 0 ] || timeout 120 "$xdotool" "${chain[@]}" || fail "xdotool played the hand"
  chain=()
}
while read -r verb a b; do
  case "$verb" in
    "" | "#"*) ;;
    move) chain+=(mousemove --window "$window" "$(at "$a")" "$(at "$b")") ;;
    down) chain+=(mousedown 1) ;;
    up) chain+=(mouseup 1) ;;
    sleep) chain+=(sleep "$(printf '0.%03d' "$a")") ;;
    type)
      play
      x type --delay 80 "$a" || fail "xdotool type" ;;
    key)
      case "$a" in
        Enter) chain+=(key --delay 50 Return) ;;
        Esc) ;;
        *) fail "no X key for $a" ;;
      esac ;;
    *) fail "the hand's line '$verb $a $b' has no X input" ;;
  esac
done <"$hand"
play
echo "the hand played in $((($(date +%s%N) - started) / 1000000)) ms"
for i in $(seq 1 50); do
  [ -f "$work/HAND.WOB" ] && break
  running || fail "WOBEdit ended before it saved HAND.WOB"
  sleep 0.1
done
end_with_esc
[ -f "$work/HAND.WOB" ] || fail "the desktop run saved no HAND.WOB"
cmp "$work/HAND.WOB" "$work/headless/HAND.WOB" ||
  fail "the desktop's HAND.WOB is not the headless one: $("$checker" wob "$work/HAND.WOB" "${expected[@]}")"
echo "desktop: the same HAND.WOB"

headless "$work/replay" ../record.qs
cmp "$work/replay/HAND.WOB" "$work/HAND.WOB" || fail "the replay of the recording saved another HAND.WOB"
echo "replay of the recording: the same HAND.WOB"
passed=1
