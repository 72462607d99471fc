#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# An example program under its input script, headless, in a fresh copy of
# the assets: it must end with exit code 0 and write every picture its
# script snaps, each different from the one before (the input reached it).
#
#   run_example.sh PROGRAM ASSET_DIR SCRIPT
set -uo pipefail
program="$1" assets="$2" script="$3"
work="$(mktemp -d "${TMPDIR:-/tmp}/qox-example.XXXXXX")" || exit 1
trap 'rm -rf "$work"' EXIT
cp "$assets"/* "$work/" 2>/dev/null
cp "$script" "$work/script.qs" || exit 1
(cd "$work" && env -u QOX_RECORD -u QOX_WAV QOX_BACKEND=headless QOX_SCRIPT=script.qs timeout 60 "$program" \
  >out.log 2>&1)
rc=$?
if [ "$rc" -ne 0 ]; then
  echo "FAILED: ${program##*/} ended with $rc"
  cat "$work/out.log"
  exit 1
fi
previous=""
while read -r command name; do
  [ "$command" = snap ] || continue
  [ -s "$work/$name" ] || { echo "FAILED: no snap $name"; exit 1; }
  if [ -n "$previous" ] && cmp -s "$work/$previous" "$work/$name"; then
    echo "FAILED: $name is the same screen as $previous"
    exit 1
  fi
  echo "ok    $name"
  previous="$name"
done < <(sed 's/[[:space:]]#.*//' "$script")
echo "passed: ${program##*/} under ${script##*/}"
