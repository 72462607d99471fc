#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# One README picture: PROGRAM run headless under SCRIPT (which snaps
# picture.png) in a fresh copy of the assets, the snap written as OUT.
#
#   make_picture.sh PROGRAM ASSET_DIR SCRIPT OUT
set -euo pipefail
program="$1" assets="$2" script="$3" out="$4"
work="$(mktemp -d "${TMPDIR:-/tmp}/qox-picture.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cp "$assets"/* "$work/" 2>/dev/null || true
cp "$script" "$work/picture.qs"
if ! (cd "$work" && env -u QOX_RECORD -u QOX_WAV QOX_BACKEND=headless QOX_SCRIPT=picture.qs "$program" \
  >run.log 2>&1); then
  echo "error: ${program##*/} under ${script##*/} failed:" >&2
  cat "$work/run.log" >&2
  exit 1
fi
mkdir -p "$(dirname "$out")"
cp "$work/picture.png" "$out.tmp" && mv "$out.tmp" "$out"
