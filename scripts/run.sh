#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the release configuration's programs (the main program and the
# demonstrations) and runs the main program: in a window when there is a
# display, otherwise headless through its short demonstration script
# (demo.script for WOBEdit, demo-NAME.script for another) that writes
# snapshots. The program runs in a directory of its own
# (qox-run/ here, or QOX_RUN_DIR) that holds the theme, the font, the
# wallpaper and the cursor pictures; files already there are kept, so a
# theme.ini edited there stays. At the end it names the pictures this run
# wrote (the snaps its script names), and no others.
#
#   bash scripts/run.sh
#
# QOX_RUN_BUILT=DIR runs the program of an existing build directory, with
# no package installation and no build (the test suite does so).
set -euo pipefail

# The program to run, relative to build/.
QOX_MAIN_PROGRAM="${QOX_MAIN_PROGRAM:-demos/WOBEdit}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

source "$here/setup.sh"
if [ -n "${QOX_RUN_BUILT:-}" ]; then
  build="$(cd "$QOX_RUN_BUILT" && pwd)"
else
  qox_install_packages
  # The programs and what they read, not the tests and benchmarks: the
  # guides' examples run the demonstrations in the run directory too.
  targets=(WOBEdit keyboard sinewave qox_assets)
  main_target="$(basename "$QOX_MAIN_PROGRAM")"
  [[ " ${targets[*]} " == *" $main_target "* ]] || targets=("$main_target" "${targets[@]}")
  qox_build release "${targets[@]}"
  build="$(qox_build_dir release)"
fi
program="$build/$QOX_MAIN_PROGRAM"
if [ ! -x "$program" ]; then
  echo "error: $program was not built" >&2
  exit 1
fi

# A script named relative to where run.sh was started, as the caller sees it.
if [ -n "${QOX_SCRIPT:-}" ] && [[ "$QOX_SCRIPT" != /* ]]; then
  QOX_SCRIPT="$PWD/$QOX_SCRIPT"
fi
run_dir="${QOX_RUN_DIR:-$PWD/qox-run}"
mkdir -p "$run_dir"
# The assets only: build/assets/ also holds CMake's own files.
shopt -s nullglob nocaseglob
for asset in "$build"/assets/*.{ini,pcx,fnt}; do
  [ -f "$asset" ] && cp -n "$asset" "$run_dir/"
done
shopt -u nullglob nocaseglob
cd "$run_dir"

# The pictures a script's snaps write, as paths.
snaps_of() {
  local snap
  while IFS= read -r snap; do
    case "$snap" in
      /*) echo "$snap" ;;
      *) echo "$run_dir/$snap" ;;
    esac
  done < <(awk 'tolower($1) == "snap" && NF >= 2 { print $2 }' "$1" 2>/dev/null)
}
# Runs the program with script $1 ("" for none). The pictures its snaps
# write go first, so that what is there afterwards is this run's.
script=""
run_with() {
  script="$1"
  if [ -n "$script" ]; then
    while IFS= read -r picture; do rm -f "$picture"; done < <(snaps_of "$script")
    QOX_SCRIPT="$script" "$program"
  else
    "$program"
  fi
}

# The demonstration a program runs without a display, if it has one.
name="$(basename "$QOX_MAIN_PROGRAM")"
demo_script="$here/demo-$name.script"
[ "$name" = WOBEdit ] && demo_script="$here/demo.script"
headless_demo() {
  if [ ! -f "$demo_script" ]; then
    echo "error: no display, and $QOX_MAIN_PROGRAM has no demonstration script ($demo_script);" >&2
    echo "       name an input script of your own with QOX_SCRIPT=FILE (see docs/scripts.md)" >&2
    exit 2
  fi
  qox_log "$1: running $QOX_MAIN_PROGRAM headless with $demo_script"
}

script="${QOX_SCRIPT:-}"
if [ -z "$script" ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  headless_demo "no display"
  export QOX_BACKEND=headless
  script="$demo_script"
else
  qox_log "running $QOX_MAIN_PROGRAM in $run_dir"
fi
rc=0
run_with "$script" || rc=$?
# 123: no backend could show the program (a display that cannot be opened,
# say): show it headless instead.
if [ "$rc" -eq 123 ] && [ -z "${QOX_SCRIPT:-}" ] && [ -z "$script" ]; then
  headless_demo "no window could be opened"
  rc=0
  QOX_BACKEND=headless run_with "$demo_script" || rc=$?
fi

if [ -n "$script" ]; then
  while IFS= read -r picture; do
    [ -f "$picture" ] && echo "picture: $picture"
  done < <(snaps_of "$script")
fi
if [ "$rc" -ne 0 ]; then
  echo "error: $QOX_MAIN_PROGRAM exited with code $rc" >&2
fi
exit "$rc"
