#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every reader of the tools opens what it is given as the programs do: a
# regular file only. A FIFO (which would wait for a writer), an endless
# device, a directory or a socket ends the tool at once with exit code 1
# and a message that says what the name is.
#
#   test_tool_inputs.sh PCXTOOL MKFONT
set -uo pipefail
pcxtool="$1" mkfont="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkfifo "$work/fifo"
mkdir "$work/dir"
python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$work/socket" 2>/dev/null ||
  echo "no socket made: that case is left out"
failures=0

# NAME: what the message says it is.
declare -A what=([fifo]="a FIFO" [dir]="a directory" [socket]="a socket" [zero]="a device")
path_of() { case "$1" in zero) echo /dev/zero ;; *) echo "$work/$1" ;; esac; }

# Each command line with IN where the input goes.
commands=(
  "$pcxtool info IN"
  "$pcxtool topng IN $work/out.png"
  "$pcxtool frompng IN $work/out.pcx"
  "$pcxtool wobtopng IN $work/out.png"
  "$pcxtool wobfrompng IN $work/out.wob"
  "$pcxtool font IN 1 Hi $work/out.png"
  "$mkfont --recipe IN --fonts $work --output $work/out.fnt"
)
for kind in fifo zero dir socket; do
  [ -e "$(path_of "$kind")" ] || continue
  input="$(path_of "$kind")"
  for command in "${commands[@]}"; do
    line="${command//IN/$input}"
    # shellcheck disable=SC2086
    err="$(timeout 10 $line 2>&1 >/dev/null)"
    rc=$?
    want="$input: it is ${what[$kind]}, not a file"
    if [ "$rc" -eq 1 ] && [[ "$err" == *"$want"* ]]; then
      echo "ok    ${line##*/}"
    else
      hung=""
      [ "$rc" -eq 124 ] && hung=" (it hung)"
      echo "FAIL  ${line##*/}: exit $rc$hung, '$err', expected '$want'"
      failures=$((failures + 1))
    fi
  done
done
[ ! -e "$work/out.png" ] && [ ! -e "$work/out.pcx" ] && [ ! -e "$work/out.wob" ] && [ ! -e "$work/out.fnt" ] ||
  { echo "FAIL  an output was written"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] || { echo "FAILED: $failures"; exit 1; }
echo passed
