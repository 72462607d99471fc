# SPDX-License-Identifier: MIT
# The prelude of the desktop end-to-end tests, sourced by each of them with
# the arguments they all take:
#
#   test_NAME.sh PROGRAM CHECKER ASSET_DIR SDL_BUILT WITH_XVFB
#
# Before sourcing, the test sets `id` (lower case: names the run directory
# desktop_ID.* and the program's output file ID.out), `name` (the program's
# name as its window title and the messages give it) and `tools` (what it
# needs beyond Xvfb and xdotool, may be empty). The prelude skips (77) when
# SDL was not built or a tool is missing, starts nothing yet, and leaves: a
# run directory `work` holding a copy of the assets; `fail`; the program's
# pid `program_pid` with `stop_program` and `running`; `passed`, set to 1 by
# the test when it passes; and a clean-up on every way out that stops the
# program and the X server and keeps the run directory unless it passed.
# shellcheck shell=bash disable=SC2034,SC2154

program="$1" checker="$2" assets="$3" sdl_built="$4" with_xvfb="$5"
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
for tool in /usr/bin/Xvfb "$xdotool" "${tools[@]}"; do
  case "$tool" in
    */Xvfb) package=xvfb ;;
    */import) package=imagemagick ;;
    *) package="${tool##*/}" ;;
  esac
  [ -x "$tool" ] || skip "$tool is missing (Debian package $package)"
done
command -v timeout >/dev/null 2>&1 || skip "timeout (coreutils) is missing"
# shellcheck source-path=SCRIPTDIR source=../../../scripts/with-xvfb.sh
source "$with_xvfb"

# 640 x 480 fits 1280 x 1024 twice over with room for a window frame
# (64 pixels of height), and not three times: the backend picks 2x.
export QOX_XVFB_SCREEN=1280x1024x24
scale=2

# In a sanitizer build, leaks of the system libraries under SDL are not
# reported; ours still are.
lsan_options="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp"

work="$(mktemp -d "$PWD/desktop_$id.XXXXXX")" || exit 1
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

running() { kill -0 "$program_pid" 2>/dev/null; }
x() { timeout 10 "$xdotool" "$@"; }

cleanup() {
  stop_program
  qox_xvfb_stop
  if [ "$passed" = 1 ]; then
    rm -rf "$work"
  else
    echo "the run directory is kept: $work"
    [ -f "$work/$id.out" ] && { echo "$name's output:"; cat "$work/$id.out"; }
  fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# The program's run directory: a copy of the assets.
find "$assets" -maxdepth 1 -type f -exec cp {} "$work/" \; || fail "cannot copy $assets"

# The headless run of the script reference.qs in the run directory (which
# the test writes first), for the pixels the rules leave open.
run_reference() {
  (cd "$work" && exec env -u QOX_WAV QOX_BACKEND=headless QOX_SCRIPT=reference.qs timeout 60 "$program" \
    >reference.out 2>&1)
  local rc=$?
  [ "$rc" -eq 0 ] || fail "the headless reference run ended with $rc: $(cat "$work/reference.out")"
}

# The program's window, found by its title within 20 s: `window`.
find_window() {
  window="$(timeout 20 "$xdotool" search --sync --onlyvisible --name "^$name - 640x480\$" | head -n 1)"
  [ -n "$window" ] || { running || fail "$name ended before its window showed"; fail "no $name window within 20 s"; }
}

# Esc must end the program with exit code 0 within 10 s.
end_with_esc() {
  x key --delay 50 Escape || fail "xdotool key"
  local i rc
  for i in $(seq 1 200); do
    running || break
    sleep 0.05
  done
  running && fail "$name still runs 10 s after Esc"
  wait "$program_pid"
  rc=$?
  program_pid=""
  [ "$rc" -eq 0 ] || fail "$name ended with exit code $rc after Esc"
  echo "Esc: exit code 0"
}
