#!/usr/bin/env bash
# Builds the release configuration and runs the main program in the current
# directory, then says which pictures it wrote there.
#
#   bash scripts/run.sh [program arguments...]
set -euo pipefail

# The program to run, relative to build/.
QOX_MAIN_PROGRAM="${QOX_MAIN_PROGRAM:-tools/showcase}"

source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
qox_install_packages
qox_build release

program="$(qox_build_dir release)/$QOX_MAIN_PROGRAM"
if [ ! -x "$program" ]; then
  echo "error: $program was not built" >&2
  exit 1
fi

stamp="$(mktemp)"
trap 'rm -f "$stamp"' EXIT
sleep 1  # file times have a resolution of a second on some file systems
qox_log "running $QOX_MAIN_PROGRAM in $PWD"
rc=0
"$program" "$@" || rc=$?

mapfile -t pictures < <(find "$PWD" -maxdepth 1 -type f \( -iname '*.png' -o -iname '*.pcx' \) -newer "$stamp" | sort)
if [ ${#pictures[@]} -eq 0 ]; then
  echo "no picture was written in $PWD"
else
  for p in "${pictures[@]}"; do
    echo "picture: $p"
  done
fi
if [ "$rc" -ne 0 ]; then
  echo "error: $QOX_MAIN_PROGRAM exited with code $rc" >&2
fi
exit "$rc"
