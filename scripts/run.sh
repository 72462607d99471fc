#!/usr/bin/env bash
# Builds the release configuration and runs the main program: in a window
# when there is a display, otherwise headless through a short demonstration
# script that writes snapshots. The program runs in a directory of its own
# (qox-run/ here, or QOX_RUN_DIR) that holds the theme, the font, the
# wallpaper and the cursor pictures; files already there are kept, so a
# theme.ini edited there stays.
#
#   bash scripts/run.sh
set -euo pipefail

# The program to run, relative to build/.
QOX_MAIN_PROGRAM="${QOX_MAIN_PROGRAM:-demos/WOBEdit}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

source "$here/setup.sh"
qox_install_packages
qox_build release

build="$(qox_build_dir release)"
program="$build/$QOX_MAIN_PROGRAM"
if [ ! -x "$program" ]; then
  echo "error: $program was not built" >&2
  exit 1
fi

run_dir="${QOX_RUN_DIR:-$PWD/qox-run}"
mkdir -p "$run_dir"
for asset in "$build"/assets/*; do
  [ -f "$asset" ] && cp -n "$asset" "$run_dir/"
done
cd "$run_dir"

if [ -z "${QOX_SCRIPT:-}" ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  qox_log "no display: running $QOX_MAIN_PROGRAM headless with $here/demo.script"
  export QOX_BACKEND=headless QOX_SCRIPT="$here/demo.script"
else
  qox_log "running $QOX_MAIN_PROGRAM in $run_dir"
fi
rc=0
"$program" || rc=$?
# 123: no backend could show the program (a display that cannot be opened,
# say): show it headless instead.
if [ "$rc" -eq 123 ] && [ -z "${QOX_SCRIPT:-}" ]; then
  qox_log "no window could be opened: running $QOX_MAIN_PROGRAM headless with $here/demo.script"
  rc=0
  QOX_BACKEND=headless QOX_SCRIPT="$here/demo.script" "$program" || rc=$?
fi

for picture in "$run_dir"/demo-*.png "$run_dir"/DEMO.WOB "$run_dir"/WOBEDIT.pcx; do
  [ -f "$picture" ] && echo "file: $picture"
done
if [ "$rc" -ne 0 ]; then
  echo "error: $QOX_MAIN_PROGRAM exited with code $rc" >&2
fi
exit "$rc"
